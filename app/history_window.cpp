/*
 * Lists the IP history with search and CSV export. Refresh takes a new snapshot from the store,
 * builds every row text once and a HistorySearch over the snapshot, then calls ApplySearch.
 * ApplySearch asks the search for matching positions, shows only those rows and updates the count.
 * ExportListed writes exactly the listed rows through QSaveFile and puts the result in the count
 * label. Before the first Refresh, search_ is null, so typing in the box lists nothing.
 */
#include "app/history_window.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QSaveFile>

#include "history/history_csv.h"
#include "platform/toolkit/pictures.h"
#include "platform/toolkit/text.h"

namespace tamsor::app {

namespace {

using toolkit::TransparentLabel;

inline constexpr const char* kExportDone = "已导出";
inline constexpr const char* kExportFailed = "导出失败";

// E.g. 3 of 10 listed gives "3 / 10 条"; when nothing is filtered out, 10 of 10 gives "共 10 条".
std::string CountText(size_t listed, size_t all) {
    return listed == all ? "共 " + std::to_string(all) + " 条"
                         : std::to_string(listed) + " / " + std::to_string(all) + " 条";
}

}  // namespace

HistoryWindow::HistoryWindow(history::IpHistoryStore& store, Hooks hooks)
    : Window("HistoryWindow", kSize),
      透明标签_窗口标题(
          new TransparentLabel(this, "透明标签_窗口标题", {49, 10, 200, 24}, "IP记录")),
      透明标签_关闭(new TransparentLabel(this, "透明标签_关闭", {684, 9, 28, 24})),
      编辑框_搜索(new toolkit::EditBox(this, "编辑框_搜索", {42, 61, 230, 23})),
      透明标签_记录数(new TransparentLabel(this, "透明标签_记录数", {292, 61, 300, 23})),
      透明标签_导出(new TransparentLabel(this, "透明标签_导出", {604, 59, 101, 27})),
      超级列表框_IP记录(new toolkit::ReportList(this, "超级列表框_IP记录", {13, 97, 694, 370})),
      store_(store),
      hooks_(std::move(hooks)) {
    // The six columns are filled from the row texts history::RowTexts builds, so their order is
    // tied to that function's output.
    超级列表框_IP记录->AddColumn("时间", 146);
    超级列表框_IP记录->AddColumn("IP", 120);
    超级列表框_IP记录->AddColumn("归属地", 170);
    超级列表框_IP记录->AddColumn("线路", 110);
    超级列表框_IP记录->AddColumn("协议", 52);
    超级列表框_IP记录->AddColumn("使用时长", 78);
    StyleControls();
    connect(透明标签_关闭, &TransparentLabel::pressed, this, [this] { SetVisible(false); });
    DragBy(透明标签_窗口标题);
    connect(编辑框_搜索, &toolkit::EditBox::changed, this, [this] { ApplySearch(); });
    connect(透明标签_导出, &TransparentLabel::pressed, this, [this] { ExportListed(); });
}

void HistoryWindow::StyleControls() {
    SetBackground(toolkit::LoadPicture("history_background", kSize));
    SetCaption("IP记录");
    透明标签_窗口标题->setStyleSheet(
        QStringLiteral("color: #0B3A66; font-size: 14px; font-weight: bold;"));
    透明标签_记录数->setStyleSheet(QStringLiteral("color: #66768A; font-size: 12px;"));
    编辑框_搜索->setStyleSheet(QStringLiteral(
        "QLineEdit { border: none; background: transparent; color: #1B2B3C; font-size: 12px; }"));
    编辑框_搜索->setPlaceholderText(QStringLiteral("搜索IP或地区"));
    超级列表框_IP记录->setStyleSheet(QStringLiteral(
        "QTableView { border: none; background: #FFFFFF; alternate-background-color: #F5F8FC;"
        " color: #1B2B3C; font-size: 12px; selection-background-color: #DCEBFA;"
        " selection-color: #0B3A66; }"
        " QHeaderView::section { background: #EEF3F8; color: #51627A; border: none;"
        " border-bottom: 1px solid #D3DCE6; padding-left: 6px; font-size: 12px;"
        " font-weight: bold; height: 24px; }"));
    超级列表框_IP记录->setAlternatingRowColors(true);
    超级列表框_IP记录->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    超级列表框_IP记录->verticalHeader()->setDefaultSectionSize(24);
    for (TransparentLabel* clickable : {透明标签_关闭, 透明标签_导出}) {
        clickable->setCursor(Qt::PointingHandCursor);
    }
}

void HistoryWindow::Refresh() {
    // entries_ is replaced rather than appended to, so rows_, search_ and listed_ are all rebuilt
    // from it below.
    entries_ = store_.Newest();
    // The texts go to the list through a shared pointer, so a new vector is built and swapped in
    // instead of editing the old one.
    auto rows = std::make_shared<std::vector<toolkit::ReportRow>>();
    rows->reserve(entries_.size());
    for (const history::HistoryEntry& entry : entries_) {
        rows->push_back(history::RowTexts(entry));
    }
    rows_ = std::move(rows);
    // Rebuilt after entries_ changes, so the positions it returns index the new vector.
    search_ = std::make_unique<history::HistorySearch>(entries_);
    ApplySearch();
}

void HistoryWindow::ApplySearch() {
    if (!search_) {
        return;
    }
    // listed_ holds positions into entries_, and the same positions index rows_, because both were
    // built in the same order.
    listed_ = search_->Matches(编辑框_搜索->Text());
    // The rows are made once per refresh; a keystroke only picks among them.
    超级列表框_IP记录->ShowRows(rows_, listed_);
    透明标签_记录数->SetText(CountText(listed_.size(), entries_.size()));
}

std::string HistoryWindow::AskExportFile(const std::string& suggested) {
    // When set, the hook takes the place of the save dialog; both give an empty string on cancel.
    if (hooks_.chooseExportFile) {
        return hooks_.chooseExportFile(suggested);
    }
    return toolkit::FromQt(QFileDialog::getSaveFileName(this, QStringLiteral("导出IP记录"),
                                                        toolkit::ToQt(suggested),
                                                        QStringLiteral("CSV (*.csv)")));
}

void HistoryWindow::ExportListed() {
    // The suggested file name is the home folder plus "ip-history-", the first ten characters of
    // the local time text, and ".csv".
    const std::string suggested = toolkit::FromQt(QDir::homePath()) + "/ip-history-" +
                                  history::LocalTimeText(history::UnixNow()).substr(0, 10) + ".csv";
    const std::string path = AskExportFile(suggested);
    // An empty path means cancel: nothing is written and the count label keeps its text.
    if (path.empty()) {
        return;
    }
    std::vector<history::HistoryEntry> listed;
    listed.reserve(listed_.size());
    // The export follows the current search: only the listed rows, in listed order.
    for (const int index : listed_) {
        listed.push_back(entries_[static_cast<size_t>(index)]);
    }
    const std::string csv = history::HistoryCsv(listed);
    // Written beside the target and renamed over it: a failed export leaves any
    // earlier file whole.
    QSaveFile file(toolkit::ToQt(path));
    // Each step runs only if the one before succeeded. A short write skips commit, and QSaveFile
    // discards its temporary file when destroyed uncommitted.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(csv.data(), static_cast<qint64>(csv.size())) ==
                             static_cast<qint64>(csv.size()) &&
                         file.commit();
    // The result replaces the count text until the next keystroke or refresh rewrites it.
    透明标签_记录数->SetText(written ? std::string(kExportDone) + " " +
                                           std::to_string(listed.size()) + " 条"
                                     : std::string(kExportFailed));
}

}  // namespace tamsor::app
