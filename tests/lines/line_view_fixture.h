#pragma once
// A main window offscreen with the controls the line list serves, at their places,
// a catalogue of each kind, the settings file in a private directory, and a fake
// service behind the view's seams (download, static binding, protocol choice).
#include <gtest/gtest.h>

#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lines/line_list_view.h"
#include "lines/merge_lines.h"
#include "lines/parse_lines.h"
#include "platform/system/ini_profile_file.h"
#include "platform/system/manual_clock.h"
#include "platform/toolkit/window.h"
#include "platform/toolkit/window_thread.h"
#include "tests/lines/line_test_support.h"

namespace tamsor::lines::testing {

// What the view's seams saw and what they answer.
struct FakeService {
    std::mutex mutex;
    std::map<LineKind, service::CatalogueReply> replies;  // none: no answer (error 1)
    std::atomic<int> fetches{0};
    // When set, a download waits until its worker is stopped, as a slow transfer
    // that aborts on the stop does.
    std::atomic<bool> hold{false};
    std::atomic<int> returned{0};
    // Touched on the window thread only.
    bool bindAccepts = true;
    std::vector<std::string> boundIps;
    std::vector<std::string> protocols;

    service::CatalogueReply Fetch(LineKind kind) {
        ++fetches;
        if (hold) {
            std::mutex waitMutex;
            std::condition_variable_any stopped;
            std::unique_lock waitLock(waitMutex);
            stopped.wait(waitLock, toolkit::CurrentStopToken(), [] { return false; });
        }
        ++returned;
        std::lock_guard guard(mutex);
        auto found = replies.find(kind);
        return found == replies.end() ? service::CatalogueReply{"", service::kFetchNoAnswer}
                                      : found->second;
    }
    void Answer(LineKind kind, const std::vector<ReplyLine>& lines) {
        std::lock_guard guard(mutex);
        replies[kind] = {CatalogueText(lines), 0};
    }
};

inline QPixmap FilledPicture(Qt::GlobalColor colour) {
    QPixmap picture(15, 15);
    picture.fill(colour);
    return picture;
}

// A catalogue reply merged into `list` as a finished download would merge it.
inline void Merge(LineList& list, LineKind kind, const std::vector<ReplyLine>& lines) {
    ParsedLines parsed = ParseLines(CatalogueText(lines), kind);
    std::lock_guard guard(list.lock);
    MergeLines(list, std::move(parsed.groups));
}

inline std::vector<std::string> ColumnTexts(toolkit::ReportList* list, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < list->RowCount(); ++row) {
        texts.push_back(list->ReadCell(row, column));
    }
    return texts;
}

// The dynamic catalogue: a province with a blank, lines without a province (they
// join the placeholder's group), a city of another province that names 北京,
// Latin names in mixed case, a faulty line (status 7), a line with neither
// province nor city, and a very long city name.
inline const std::string kLongCity = [] {
    std::string city;
    for (int i = 0; i < 40; ++i) {
        city += "很长的城市名称";
    }
    return city;
}();

inline std::vector<ReplyLine> DynamicCatalogue() {
    return {
        {"北京", "北京市", "bj1.example", "电信"},
        {"北京", "朝阳", "BJ2.example", "联通", 7},
        {"河北", "北京周边", "hb1.example", "移动"},
        {"河北", "石家庄", "hb2.example", "电信"},
        {"广东", "Guangzhou", "gd1.example", "BGP"},
        {"广东", "SHENZHEN", "gd2.example", "BGP"},
        {"内蒙古 自治区", "呼和浩特", "nm1.example", "电信"},
        {"", "未知", "x1.example", "电信"},
        {"", "", "x2.example", "电信"},
        {"长名", kLongCity, "long.example", "电信"},
    };
}

// The dynamic catalogue as listed: the lines without a province first (their
// group is the placeholder's, which stays first, and lines new to a known group
// join it last in the reply first), then the provinces in order.
inline std::vector<std::string> DynamicCities() {
    return {"",       "未知",      "北京市",   "朝阳",     "北京周边",
            "石家庄", "Guangzhou", "SHENZHEN", "呼和浩特", kLongCity};
}

inline std::vector<ReplyLine> StaticCatalogue() {
    return {
        {"上海", "上海", "sh1.example", "电信", 0, "10.0.0.1"},
        {"上海", "浦东", "sh2.example", "联通", 0, "10.0.0.2"},
        {"浙江", "杭州", "zj1.example", "电信", 7, "10.0.0.3"},
    };
}

// A catalogue with a line that a later download lacks: that line is abandoned,
// and its province (江苏) keeps a group with no live line.
inline void MergeCatalogues(Catalogues& catalogues) {
    std::vector<ReplyLine> dynamic = DynamicCatalogue();
    dynamic.push_back({"江苏", "苏州", "js1.example", "电信"});
    Merge(catalogues.DynamicLines, LineKind::Dynamic, dynamic);
    Merge(catalogues.DynamicLines, LineKind::Dynamic, DynamicCatalogue());
    Merge(catalogues.StaticLines, LineKind::Static, StaticCatalogue());
}

class LineViewFixture : public ::testing::Test {
protected:
    // `measureLatency`: the view measures its lines on `latencyPort` of their hosts.
    // `linesListedInPlace`: catalogues longer than this are listed from a worker.
    explicit LineViewFixture(bool measureLatency = false, std::uint16_t latencyPort = 0,
                             size_t linesListedInPlace = kLinesListedInPlace)
        : measureLatency_(measureLatency),
          latencyPort_(latencyPort),
          linesListedInPlace_(linesListedInPlace) {
        window.show();
        view = std::make_unique<LineListView>(Controls(), Services());
    }

    LineViewControls Controls() {
        return {超级列表框_节点列表, 超级列表框_省份, 透明标签_省份已选, 透明标签_省份下拉按钮,
                编辑框_搜索,         透明标签_搜索,   透明标签_动态线路, 图片框_动态线路,
                透明标签_静态线路,   图片框_静态线路, 透明标签_当前线路, 透明标签_已选线路,
                透明标签_连接状态,   透明标签_省份,   透明标签_城市,     透明标签_运营商,
                透明标签_延迟,       透明标签_状态,   透明标签_测延迟};
    }

    LineViewServices Services() {
        LineViewServices services{
            catalogues,
            values,
            workers,
            [this] { return service::Settings(profile, settingsPath); },
            [this](LineKind kind) { return fake.Fetch(kind); },
            [this](const std::string& ip) {
                fake.boundIps.push_back(ip);
                return fake.bindAccepts;
            },
            [this](const std::string& protocol) { fake.protocols.push_back(protocol); },
            selectedMark,
            unselectedMark,
            &clock,
            measureLatency_,
            {},
            [this](const std::string&) { return latencyPort_; }};
        services.linesListedInPlace = linesListedInPlace_;
        return services;
    }

    std::string Setting(service::SettingKey key) {
        return service::Settings(profile, settingsPath).Read(key);
    }

    static void Press(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }

    // A mouse click on a row, as the user picks one.
    static void ClickRow(toolkit::ReportList* list, int row) {
        const QModelIndex cell = list->model()->index(row, 0);
        list->scrollTo(cell);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(cell).center());
    }

    void Search(const std::string& text) {
        编辑框_搜索->SetText(text);
        Press(透明标签_搜索);
    }

    std::vector<std::string> ListedCities() { return ColumnTexts(超级列表框_节点列表, 2); }

    QTemporaryDir dir;
    const std::string settingsPath = dir.filePath(QStringLiteral("Tamsor.INI")).toStdString();
    platform::IniProfileFile profile;
    Catalogues catalogues;
    LineViewValues values;
    FakeService fake;
    const QPixmap selectedMark = FilledPicture(Qt::green);
    const QPixmap unselectedMark = FilledPicture(Qt::gray);

    toolkit::Window window{"MainWindow", {929, 604}};
    toolkit::TransparentLabel* 透明标签_动态线路 =
        new toolkit::TransparentLabel(&window, "透明标签_动态线路", {278, 12, 70, 20});
    toolkit::PictureBox* 图片框_动态线路 =
        new toolkit::PictureBox(&window, "图片框_动态线路", {276, 14, 15, 15});
    toolkit::TransparentLabel* 透明标签_静态线路 =
        new toolkit::TransparentLabel(&window, "透明标签_静态线路", {380, 13, 70, 20});
    toolkit::PictureBox* 图片框_静态线路 =
        new toolkit::PictureBox(&window, "图片框_静态线路", {376, 14, 15, 15});
    toolkit::TransparentLabel* 透明标签_省份已选 =
        new toolkit::TransparentLabel(&window, "透明标签_省份已选", {534, 16, 56, 16}, "全部");
    toolkit::TransparentLabel* 透明标签_省份下拉按钮 =
        new toolkit::TransparentLabel(&window, "透明标签_省份下拉按钮", {595, 15, 16, 17});
    toolkit::ReportList* 超级列表框_省份 =
        new toolkit::ReportList(&window, "超级列表框_省份", {523, 36, 87, 25});
    toolkit::EditBox* 编辑框_搜索 =
        new toolkit::EditBox(&window, "编辑框_搜索", {648, 12, 110, 23});
    toolkit::TransparentLabel* 透明标签_搜索 =
        new toolkit::TransparentLabel(&window, "透明标签_搜索", {763, 10, 39, 24});
    toolkit::ReportList* 超级列表框_节点列表 =
        new toolkit::ReportList(&window, "超级列表框_节点列表", {240, 77, 688, 363});
    toolkit::TransparentLabel* 透明标签_已选线路 =
        new toolkit::TransparentLabel(&window, "透明标签_已选线路", {372, 463, 260, 25}, "未选择");
    toolkit::TransparentLabel* 透明标签_当前线路 =
        new toolkit::TransparentLabel(&window, "透明标签_当前线路", {315, 581, 165, 17}, "未选择");
    toolkit::TransparentLabel* 透明标签_连接状态 =
        new toolkit::TransparentLabel(&window, "透明标签_连接状态", {556, 581, 372, 17}, "未连接");
    toolkit::TransparentLabel* 透明标签_省份 =
        new toolkit::TransparentLabel(&window, "透明标签_省份", {256, 56, 40, 16}, "省份");
    toolkit::TransparentLabel* 透明标签_城市 =
        new toolkit::TransparentLabel(&window, "透明标签_城市", {397, 56, 40, 16}, "城市");
    toolkit::TransparentLabel* 透明标签_运营商 =
        new toolkit::TransparentLabel(&window, "透明标签_运营商", {606, 56, 40, 16}, "运营商");
    toolkit::TransparentLabel* 透明标签_延迟 =
        new toolkit::TransparentLabel(&window, "透明标签_延迟", {746, 56, 40, 16}, "延迟");
    toolkit::TransparentLabel* 透明标签_状态 =
        new toolkit::TransparentLabel(&window, "透明标签_状态", {815, 56, 40, 16}, "状态");
    toolkit::TransparentLabel* 透明标签_测延迟 =
        new toolkit::TransparentLabel(&window, "透明标签_测延迟", {806, 12, 20, 20});

    const bool measureLatency_;
    const std::uint16_t latencyPort_;
    const size_t linesListedInPlace_;
    // The delayed refill's time, moved by the tests.
    platform::ManualClock clock;
    // Stopped and collected before the window and the values they use go.
    toolkit::Workers workers;
    std::unique_ptr<LineListView> view;
};

}  // namespace tamsor::lines::testing
