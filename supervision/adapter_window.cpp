/*
 * Builds and runs the adapter picker. The constructor places every control at fixed coordinates
 * and wires label presses, list row changes and the two buttons to private handlers. OnCreate
 * fills a one-column list: the blocking-mode row comes first, then one row per adapter. A chosen
 * row is written at once into the KillSwitchValues shared by reference. OK then checks that
 * something was chosen and hands over to the armKillSwitch hook.
 */
#include "supervision/adapter_window.h"

#include <QCloseEvent>
#include <QHeaderView>

#include "platform/toolkit/pictures.h"

namespace tamsor::supervision {

namespace {
using toolkit::ImageButton;
using toolkit::ReportList;
using toolkit::TransparentLabel;

// Equal to the list's 100-pixel width, so the single column fills it with no horizontal scrolling.
constexpr int kAdapterColumnWidth = 100;
}  // namespace

AdapterWindow::AdapterWindow(KillSwitchValues& values, platform::Adapters& adapters,
                             platform::NetworkBlock& block, Hooks hooks)
    : Window("AdapterWindow", kSize),
      透明标签2(new TransparentLabel(this, "透明标签2", {82, 12, 152, 16}, "该功能需要管理员权限")),
      透明标签3(new TransparentLabel(this, "透明标签3", {40, 31, 256, 24},
                                     "请运行本软件时右键选择“以管理员身份运行”")),
      透明标签_说明(new TransparentLabel(this, "透明标签_说明", {48, 58, 228, 16},
                                         "请选择异常掉线时，需要禁用的网卡名称")),
      透明标签1(new TransparentLabel(this, "透明标签1", {37, 82, 98, 32}, "选择要禁用的网卡：")),
      透明标签_已选网卡名称(
          new TransparentLabel(this, "透明标签_已选网卡名称", {164, 90, 84, 16}, kChooseAnAdapter)),
      透明标签_下拉框(new TransparentLabel(this, "透明标签_下拉框", {263, 90, 16, 16})),
      超级按钮_确定(new ImageButton(this, "超级按钮_确定", {56, 138, 76, 30})),
      超级按钮_取消(new ImageButton(this, "超级按钮_取消", {186, 137, 76, 30})),
      透明标签_确定结果(new TransparentLabel(this, "透明标签_确定结果", {59, 165, 208, 24})),
      透明标签_关闭(new TransparentLabel(this, "透明标签_关闭", {295, 8, 20, 20})),
      超级列表框_网卡列表(new ReportList(this, "超级列表框_网卡列表", {161, 116, 100, 70})),
      values_(values),
      adapters_(adapters),
      block_(block),
      hooks_(std::move(hooks)) {
    StyleControls();
    // One column with an empty title; StyleControls hides the header, so the cells show only
    // names.
    超级列表框_网卡列表->AddColumn({}, kAdapterColumnWidth);
    // The list starts closed and is opened only by the drop-down labels.
    超级列表框_网卡列表->SetVisible(false);
    // The chosen-name label and the arrow label both open and close the list.
    connect(透明标签_已选网卡名称, &TransparentLabel::pressed, this, [this] { ToggleDropDown(); });
    connect(透明标签_下拉框, &TransparentLabel::pressed, this, [this] { ToggleDropDown(); });
    connect(超级列表框_网卡列表, &ReportList::currentRowChanged, this,
            [this](int row) { OnRowChosen(row); });
    connect(超级按钮_确定, &QAbstractButton::clicked, this, [this] { OnConfirm(); });
    // Cancel and the close mark only hide the window. A row chosen before stays in the shared
    // values.
    connect(超级按钮_取消, &QAbstractButton::clicked, this, [this] { SetVisible(false); });
    connect(透明标签_关闭, &TransparentLabel::pressed, this, [this] { SetVisible(false); });
    // The title text sits in the title area.
    DragBy(透明标签2);
}

void AdapterWindow::StyleControls() {
    SetBackground(toolkit::LoadPicture("adapter_background", kSize));
    透明标签2->setStyleSheet(QStringLiteral("color: #B26A00; font-size: 12px; font-weight: bold;"));
    透明标签3->setStyleSheet(QStringLiteral("color: #8A5A12; font-size: 11px;"));
    透明标签_说明->setStyleSheet(QStringLiteral("color: #8A5A12; font-size: 11px;"));
    // Nine characters in 98 pixels.
    透明标签1->setStyleSheet(QStringLiteral("color: #1B2B3C; font-size: 11px;"));
    透明标签_已选网卡名称->setStyleSheet(QStringLiteral("color: #1B2B3C; font-size: 12px;"));
    透明标签_确定结果->setStyleSheet(QStringLiteral("color: #C0392B; font-size: 12px;"));
    for (TransparentLabel* centred : {透明标签2, 透明标签3, 透明标签_说明, 透明标签_确定结果}) {
        centred->setAlignment(Qt::AlignCenter);
    }
    透明标签1->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    for (TransparentLabel* clickable : {透明标签_已选网卡名称, 透明标签_下拉框, 透明标签_关闭}) {
        clickable->setCursor(Qt::PointingHandCursor);
    }
    超级按钮_确定->SetPictures({toolkit::LoadPicture("button_confirm_normal", {76, 30}),
                                toolkit::LoadPicture("button_confirm_hot", {76, 30}),
                                {},
                                {}});
    超级按钮_取消->SetPictures({toolkit::LoadPicture("button_cancel_normal", {76, 30}),
                                toolkit::LoadPicture("button_cancel_hot", {76, 30}),
                                {},
                                {}});
    超级列表框_网卡列表->setStyleSheet(QStringLiteral(
        "QTableView { border: 1px solid #C5D1DD; background: #FFFFFF; color: #1B2B3C;"
        " font-size: 12px; selection-background-color: #DCEBFA; selection-color: #0B3A66; }"));
    超级列表框_网卡列表->horizontalHeader()->hide();
    // A row height of 22 in the 70-pixel list shows about three rows (70 / 22 ≈ 3.2) before
    // scrolling.
    超级列表框_网卡列表->verticalHeader()->setDefaultSectionSize(22);
    超级列表框_网卡列表->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void AdapterWindow::OnCreate() {
    SetCaption(kAdapterWindowCaption);
    // The blocking mode wins over a stored adapter name. With neither, the label keeps the
    // kChooseAnAdapter text set in the constructor.
    if (values_.blockAll == "yes") {
        透明标签_已选网卡名称->SetText(kBlockAllRow);
    } else if (!values_.adapter.empty()) {
        透明标签_已选网卡名称->SetText(values_.adapter);
    }
    // The blocking row is always row 0, which OnRowChosen relies on. Adapters start at row 1.
    超级列表框_网卡列表->WriteCell(超级列表框_网卡列表->AppendRow(), 0, kBlockAllRow);
    for (const platform::AdapterInfo& adapter : EnumerateAdapters(adapters_)) {
        const int row = 超级列表框_网卡列表->AppendRow();
        超级列表框_网卡列表->WriteCell(row, 0, adapter.friendlyName);
    }
}

void AdapterWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window alive, so a later opening reuses the list already
    // filled.
    event->ignore();
    SetVisible(false);
}

void AdapterWindow::ToggleDropDown() {
    const bool open = !超级列表框_网卡列表->IsVisible();
    超级列表框_网卡列表->SetVisible(open);
    if (open) {
        // Brings the open list above the sibling controls it overlaps.
        超级列表框_网卡列表->raise();
    }
}

void AdapterWindow::OnRowChosen(int row) {
    if (row < 0) {
        return;  // the list was emptied or its choice cleared
    }
    超级列表框_网卡列表->SetVisible(false);
    // Row 0 is the blocking row written first in OnCreate.
    if (row == 0) {
        // Never offered as if it worked where it cannot.
        if (!block_.Available()) {
            // The label and the values are left as they were, so an earlier choice still holds.
            透明标签_确定结果->SetText(kBlockUnavailable);
            return;
        }
        透明标签_已选网卡名称->SetText(kBlockAllRow);
        // The adapter name is kept but no longer used while blockAll reads "yes".
        values_.blockAll = "yes";
        透明标签_确定结果->SetText({});
        return;
    }
    const std::string name = 超级列表框_网卡列表->ReadCell(row, 0);
    透明标签_已选网卡名称->SetText(name);
    // Kept in memory only: nothing is saved before OK.
    values_.adapter = name;
    // Choosing an adapter turns the blocking mode off.
    values_.blockAll = "no";
    透明标签_确定结果->SetText({});
}

void AdapterWindow::OnConfirm() {
    // A named adapter or the blocking mode is required. For example, an empty adapter with
    // blockAll "no" shows kNoAdapterChosen and the window stays open.
    if (values_.adapter.empty() && values_.blockAll != "yes") {
        透明标签_确定结果->SetText(kNoAdapterChosen);
        return;
    }
    SetVisible(false);
    // With no hook set, OK only hides the window.
    if (hooks_.armKillSwitch) {
        hooks_.armKillSwitch();
    }
    // Clears any earlier error text for the next opening.
    透明标签_确定结果->SetText({});
}

}  // namespace tamsor::supervision
