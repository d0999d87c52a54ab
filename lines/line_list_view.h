#pragma once
// The line list of the main window: the line-mode switch, the fills of the line
// list and the province drop-down, the keyword filter of the drop-down and the
// search box, and the choice of a line (line_selection.cpp).
//
// Every handler runs on the window thread; a public call made on a worker is
// carried over to the window thread and waits there. The rows are the listed
// lines' places, collected under the catalogue's lock and handed to the list's
// model in one batch per fill; the model reads a line's texts under the same lock
// when it draws them (line_table_model.h). No lock is held while the window
// thread is waited for.
#include <QObject>
#include <QPixmap>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "lines/host_ranks.h"
#include "lines/line_latency.h"
#include "lines/line_records.h"
#include "lines/line_table_model.h"
#include "lines/line_view_values.h"
#include "lines/listed_lines.h"
#include "platform/system/clock.h"
#include "platform/toolkit/edit_box.h"
#include "platform/toolkit/picture_box.h"
#include "platform/toolkit/report_list.h"
#include "platform/toolkit/transparent_label.h"
#include "platform/toolkit/workers.h"
#include "service/service_client.h"
#include "service/settings.h"

namespace tamsor::lines {

// Up to this many lines a fill or filter takes the window thread well under a
// frame; a longer catalogue's rows are collected and sorted on a worker.
inline constexpr size_t kLinesListedInPlace = 4000;

// The controls of the main window that the line list serves; owned by the window.
struct LineViewControls {
    toolkit::ReportList* lineList;  // 超级列表框_节点列表 (shows the view's LineTableModel)
    toolkit::ReportList* provinceList;            // 超级列表框_省份 (1 column, added here)
    toolkit::TransparentLabel* provinceChosen;    // 透明标签_省份已选
    toolkit::TransparentLabel* provinceArrow;     // 透明标签_省份下拉按钮
    toolkit::EditBox* searchBox;                  // 编辑框_搜索
    toolkit::TransparentLabel* searchButton;      // 透明标签_搜索
    toolkit::TransparentLabel* dynamicLabel;      // 透明标签_动态线路
    toolkit::PictureBox* dynamicMark;             // 图片框_动态线路
    toolkit::TransparentLabel* staticLabel;       // 透明标签_静态线路
    toolkit::PictureBox* staticMark;              // 图片框_静态线路
    toolkit::TransparentLabel* currentLine;       // 透明标签_当前线路
    toolkit::TransparentLabel* chosenLine;        // 透明标签_已选线路
    toolkit::TransparentLabel* connectionStatus;  // 透明标签_连接状态
    // The headings above the line list's columns: a click sorts by that column,
    // a second click on the same one turns the order round. Null: not sortable.
    toolkit::TransparentLabel* provinceHeading = nullptr;  // 透明标签_省份
    toolkit::TransparentLabel* cityHeading = nullptr;      // 透明标签_城市
    toolkit::TransparentLabel* ispHeading = nullptr;       // 透明标签_运营商
    toolkit::TransparentLabel* latencyHeading = nullptr;   // 透明标签_延迟
    toolkit::TransparentLabel* statusHeading = nullptr;    // 透明标签_状态
    // Beside the search box: measures the lines' latency now.
    toolkit::TransparentLabel* latencyProbe = nullptr;  // 透明标签_测延迟
};

// What the line list uses of the rest of the program. Every reference and every
// function must outlive the view.
struct LineViewServices {
    Catalogues& catalogues;
    LineViewValues& values;
    toolkit::Workers& workers;
    std::function<service::Settings()> settings;
    std::function<service::CatalogueReply(LineKind)> fetch;   // one catalogue download
    std::function<bool(const std::string& ip)> bindStaticIp;  // BindStaticIp(account, ip)
    std::function<void(const std::string&)> setProtocol;      // SetProtocol of the protocol marks
    QPixmap selectedMark, unselectedMark;                     // radio pictures
    platform::Clock* clock = nullptr;  // the delayed refill's time; null: the system clock
    // Whether the lines' latency is measured (line_latency_view.cpp); off, the
    // column stays empty and no host is ever knocked on.
    bool measureLatency = false;
    platform::HandshakeLimits latencyLimits{};
    // The port a protocol's lines are measured on; empty: ProbePortFor.
    std::function<std::uint16_t(const std::string& protocol)> latencyPort{};
    // A catalogue of more lines than this is listed from a worker
    // (line_list_fill.cpp); a shorter one at once, on the window thread.
    size_t linesListedInPlace = kLinesListedInPlace;
};

class LineListView {
public:
    // Adds the columns of both lists, hides the drop-down and connects the
    // controls' events. Call on the window thread.
    LineListView(const LineViewControls& controls, LineViewServices services);
    // Stops the workers this view started and joins them: once it returns, none of
    // them writes a control or calls back into the view.
    ~LineListView();
    LineListView(const LineListView&) = delete;
    LineListView& operator=(const LineListView&) = delete;

    // Makes `mode` (empty: dynamic) current, saves it, marks its radio picture
    // and refills.
    void SwitchLineMode(std::string mode);
    // Starts the update of the current catalogue and fills both lists from what
    // the catalogue holds now; the filter is not applied.
    void RefreshLineLists();
    // Refills the line list with the lines matching `filter`.
    void FilterLineList(const std::string& filter);
    // After `ms` milliseconds, RefreshLineLists on the window thread; nothing is
    // refilled once the view has gone. A later call replaces a waiting one.
    void StartDelayedRefill(int ms);
    // Takes the line list's current row as the chosen line (line_selection.cpp).
    void ChooseLine();
    // Measures the latency of the listed catalogue's lines on the chosen
    // protocol's port (line_latency_view.cpp). An automatic round (`asked` false)
    // comes at most once per kLatencyRoundInterval. Nothing when measuring is off.
    void StartLatencyRound(bool asked);
    // Sorts the line list by `column` (line_latency_view.cpp); the same column
    // again turns the order round. The sort holds through refills and filters.
    void SortByColumn(int column);
    // Takes figures as the prober's sink hands them over: the cells show them at
    // once and sorts and scripts use them from now on. Any thread.
    void TakeLatencies(std::vector<HostLatency> latencies);

    // The line list as scripts use it (line_script_view.cpp). Window thread.
    // Whether this run measures latency at all.
    bool MeasuresLatency() const { return prober_ != nullptr; }
    // Whether any host has a figure.
    bool HasLatencies() const { return !latencies_.empty(); }
    // The current catalogue's lines with a host, as the list shows them for
    // `filter` (the whole catalogue without one), with their figures.
    std::vector<ListedLine> ListedLines(std::optional<std::string> filter = std::nullopt);
    // Makes `line` the chosen line as a click on its row does; false when the
    // service refused to bind a static line (the previous choice stands).
    bool ChooseListedLine(const ListedLine& line);
    // `chosen` is called after each pick that was taken.
    void OnChosen(std::function<void()> chosen) { chosen_ = std::move(chosen); }

private:
    // What a pick takes from a row.
    struct LineChoice {
        std::string lineName;  // province and city, nothing between them
        std::string server;
        std::string staticIp;
    };
    bool Choose(const LineChoice& choice);
    void TellChosen();
    void ConnectEvents();
    void OnLineModeLabel(const std::string& mode);
    void ToggleProvinceList();
    void PickProvince();
    void Search();
    void ClearForRefill();
    void StartUpdate(LineKind kind);
    void Remember(toolkit::WorkerHandle worker);
    void ShowChosenLine(const std::string& lineName, const std::string& server);
    // line_list_fill.cpp
    // Whether `list` is long enough to be listed from a worker.
    bool ListsOnWorker(LineList& list) const;
    // Lists `list`'s lines (those `filter` lists, or all), and its provinces
    // too when `provinces`, from a worker; returns once the worker holds the
    // list's lock.
    void ListOnWorker(LineList& list, std::optional<std::string> filter, bool provinces);
    // Takes in the rows of fill `fill`, unless a later one replaced it.
    void TakeListedRows(std::uint64_t fill);
    // line_latency_view.cpp
    void SetUpLatencyColumn();
    void ConnectHeadings();
    void TakeLatencyArrivals();
    std::string LatencyCell(std::string_view host) const;
    // The sort ranks of `hosts`; any thread (a worker sorts the rows it collects).
    std::vector<std::int64_t> LatencyRanksOf(const std::vector<std::string_view>& hosts) const;

    LineViewControls controls_;
    LineViewServices services_;
    // Set while RefreshLineLists fills; taken in one step.
    std::atomic<bool> filling_{false};
    // The number of the latest fill or filter, window thread only: rows listed
    // by a worker for an earlier one are not shown.
    std::uint64_t fills_ = 0;
    std::mutex workersMutex_;
    std::vector<toolkit::WorkerHandle> workers_;
    // The connections' context: they end with the view.
    QObject connections_;
    std::unique_ptr<platform::ClockTimer> refillTimer_;
    // Latency by host, window thread only; arrivals wait in pendingLatencies_
    // until the window thread takes them, every 50 ms at most, all that came
    // meanwhile in one redraw.
    LatencyTable latencies_;
    // The same figures as sort ranks, for the sort's one lookup per row; read
    // by the workers that sort the rows they collect, so under its mutex.
    mutable std::mutex ranksMutex_;
    HostRanks latencyRanks_;
    std::mutex pendingMutex_;
    std::vector<HostLatency> pendingLatencies_;
    std::function<void()> chosen_;
    // The line list's rows: places in the catalogues, not copies of their texts.
    std::unique_ptr<LineTableModel> lineModel_;
    // Declared last: it ends (and stops calling back) before the members above go.
    std::unique_ptr<LineLatencyProber> prober_;
};

}  // namespace tamsor::lines
