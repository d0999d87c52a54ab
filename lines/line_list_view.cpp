#include "lines/line_list_view.h"

#include <QHeaderView>
#include <array>
#include <utility>

#include "lines/line_download.h"
#include "lines/line_rows.h"
#include "lines/line_view_texts.h"
#include "platform/system/freed_memory.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::lines {

namespace {

// The widths of the line list's columns (LineTableModel's), the latency
// column's set with it (line_latency_view.cpp); 0 hides a column: the host and
// the static address are read back when a line is chosen, never shown.
constexpr std::array<int, kLineColumnCount> kLineColumnWidths{8, 140, 210, 140, 95, 0, 0};
constexpr int kProvinceColumnWidth = 60;
constexpr int kOpenProvinceListHeight = 120;

// Runs `call` on the window thread when the caller is a worker; false on the
// window thread, where the caller goes on itself.
bool CarriedToWindowThread(const std::function<void()>& call) {
    if (toolkit::IsWindowThread()) {
        return false;
    }
    toolkit::CallOnWindowThread(call);
    return true;
}

}  // namespace

LineListView::LineListView(const LineViewControls& controls, LineViewServices services)
    : controls_(controls), services_(std::move(services)) {
    lineModel_ = std::make_unique<LineTableModel>(
        [this](std::string_view host) { return LatencyCell(host); },
        [this](const std::vector<std::string_view>& hosts) { return LatencyRanksOf(hosts); });
    controls_.lineList->UseModel(lineModel_.get());
    for (size_t column = 0; column < kLineColumnWidths.size(); ++column) {
        controls_.lineList->SetColumnWidth(static_cast<int>(column), kLineColumnWidths[column]);
    }
    controls_.provinceList->AddColumn(kHeadingProvince, kProvinceColumnWidth);
    // The window draws the line list's headings as labels above it, and the
    // drop-down hangs under the province label: neither draws a heading row.
    controls_.lineList->horizontalHeader()->hide();
    controls_.provinceList->horizontalHeader()->hide();
    controls_.provinceList->SetVisible(false);
    SetUpLatencyColumn();
    ConnectEvents();
}

LineListView::~LineListView() {
    if (prober_) {
        prober_->Stop();
    }
    std::vector<toolkit::WorkerHandle> workers;
    {
        std::lock_guard guard(workersMutex_);
        workers.swap(workers_);
    }
    for (toolkit::WorkerHandle& worker : workers) {
        worker.RequestStop();
    }
    // The controls this view serves die right after it: its workers end first.
    for (toolkit::WorkerHandle& worker : workers) {
        worker.StopAndJoin();
    }
    // The list outlives this view's model only showing its own again.
    controls_.lineList->UseModel(nullptr);
}

void LineListView::ConnectEvents() {
    using toolkit::PictureBox;
    using toolkit::ReportList;
    using toolkit::TransparentLabel;
    // Only the labels reset the filter and the province label, and only the
    // static label presets the protocol; the radio pictures just switch.
    QObject::connect(controls_.dynamicLabel, &TransparentLabel::pressed, &connections_,
                     [this] { OnLineModeLabel(kDynamicMode); });
    QObject::connect(controls_.dynamicMark, &PictureBox::pressed, &connections_,
                     [this] { SwitchLineMode(kDynamicMode); });
    QObject::connect(controls_.staticLabel, &TransparentLabel::pressed, &connections_,
                     [this] { OnLineModeLabel(kStaticMode); });
    QObject::connect(controls_.staticMark, &PictureBox::pressed, &connections_,
                     [this] { SwitchLineMode(kStaticMode); });
    QObject::connect(controls_.provinceChosen, &TransparentLabel::pressed, &connections_,
                     [this] { ToggleProvinceList(); });
    QObject::connect(controls_.provinceArrow, &TransparentLabel::pressed, &connections_,
                     [this] { ToggleProvinceList(); });
    QObject::connect(controls_.provinceList, &ReportList::currentRowChanged, &connections_,
                     [this] { PickProvince(); });
    // Only a click searches: Enter in the search box is left alone.
    QObject::connect(controls_.searchButton, &TransparentLabel::pressed, &connections_,
                     [this] { Search(); });
    QObject::connect(controls_.lineList, &ReportList::currentRowChanged, &connections_,
                     [this] { ChooseLine(); });
    ConnectHeadings();
}

void LineListView::OnLineModeLabel(const std::string& mode) {
    services_.values.lineFilter.clear();
    controls_.provinceChosen->SetText(kAllProvinces);
    if (mode == kStaticMode) {
        services_.setProtocol(kStaticLineProtocol);
    }
    SwitchLineMode(mode);
}

void LineListView::SwitchLineMode(std::string mode) {
    if (CarriedToWindowThread([this, &mode] { SwitchLineMode(mode); })) {
        return;
    }
    if (mode.empty()) {
        mode = kDynamicMode;
    }
    services_.values.lineMode = mode;
    services_.settings().Write(service::kLineMode, mode);
    if (mode == kDynamicMode) {
        controls_.dynamicMark->SetPicture(services_.selectedMark);
        controls_.staticMark->SetPicture(services_.unselectedMark);
    } else if (mode == kStaticMode) {
        controls_.dynamicMark->SetPicture(services_.unselectedMark);
        controls_.staticMark->SetPicture(services_.selectedMark);
    }
    RefreshLineLists();
}

void LineListView::RefreshLineLists() {
    if (CarriedToWindowThread([this] { RefreshLineLists(); })) {
        return;
    }
    controls_.currentLine->SetText(kFetchingLinesText);
    if (!filling_.exchange(true)) {
        const std::string mode = services_.values.lineMode;
        if (mode == kDynamicMode || mode == kStaticMode) {
            const LineKind kind = mode == kDynamicMode ? LineKind::Dynamic : LineKind::Static;
            // The fill shows the catalogue as it is before the update it starts:
            // the rows are taken first, so even a quick update cannot slip in.
            // What the update brings shows at the next fill or filter.
            LineList& list = services_.catalogues.For(kind);
            ++fills_;
            if (ListsOnWorker(list)) {
                ListOnWorker(list, std::nullopt, true);
                StartUpdate(kind);
            } else {
                ClearForRefill();
                LinePlaces places = ListedPlaces(list, std::nullopt);
                std::vector<LineRow> provinceRows = CollectProvinceRows(list);
                StartUpdate(kind);
                lineModel_->ShowPlaces(list, mode, std::move(places));
                controls_.provinceList->ReplaceRows(std::move(provinceRows));
                // The old rows' memory is free now; the new ones did not need all of it.
                platform::ReturnFreedMemory();
            }
        }
        filling_.store(false);
    }
    controls_.currentLine->SetText(kLinesFetchedText);
}

void LineListView::FilterLineList(const std::string& filter) {
    if (CarriedToWindowThread([this, &filter] { FilterLineList(filter); })) {
        return;
    }
    const std::string& mode = services_.values.lineMode;
    LineList& list = ListForFilter(services_.catalogues, mode);
    ++fills_;
    if (ListsOnWorker(list)) {
        ListOnWorker(list, filter, false);
        return;
    }
    // The old rows go first, as in a refill (ClearForRefill).
    controls_.lineList->DeleteAllRows();
    lineModel_->ShowPlaces(list, mode, ListedPlaces(list, filter));
    // A narrow filter leaves most of a long list's memory free.
    platform::ReturnFreedMemory();
}

void LineListView::ClearForRefill() {
    // The old rows go before the new ones are made, so the new ones reuse their
    // memory: a large list otherwise doubles its peak and hands memory back to
    // the system only to fault it in again. Nothing is drawn in between.
    controls_.lineList->DeleteAllRows();
    controls_.provinceList->DeleteAllRows();
}

void LineListView::StartDelayedRefill(int ms) {
    if (CarriedToWindowThread([this, ms] { StartDelayedRefill(ms); })) {
        return;
    }
    // A timer of the window thread, where the refill runs anyway: no thread waits
    // for it, and it goes with the view.
    platform::Clock& clock = services_.clock ? *services_.clock : platform::SystemClock();
    refillTimer_ = clock.MakeTimer([this] { RefreshLineLists(); });
    refillTimer_->Start(std::chrono::milliseconds(ms), true);
}

void LineListView::ToggleProvinceList() {
    if (controls_.provinceList->IsVisible()) {
        controls_.provinceList->SetVisible(false);
        return;
    }
    controls_.provinceList->SetVisible(true);
    controls_.provinceList->SetHeight(kOpenProvinceListHeight);
    // Opened, it hangs over the top of the line list and must be drawn above it.
    controls_.provinceList->raise();
}

void LineListView::PickProvince() {
    const int row = controls_.provinceList->CurrentRow();
    if (row < 0) {
        return;
    }
    const std::string province = controls_.provinceList->ReadCell(row, 0);
    controls_.provinceChosen->SetText(province);
    controls_.provinceList->SetVisible(false);
    services_.values.lineFilter = province;
    FilterLineList(province);
}

void LineListView::Search() {
    services_.values.lineFilter = controls_.searchBox->Text();
    FilterLineList(services_.values.lineFilter);
}

void LineListView::StartUpdate(LineKind kind) {
    LineList& list = services_.catalogues.For(kind);
    CatalogueFetch fetch = [fetchKind = services_.fetch, kind] { return fetchKind(kind); };
    toolkit::TransparentLabel* label = controls_.currentLine;
    Remember(services_.workers.Start([this, kind, &list, fetch = std::move(fetch), label] {
        const DownloadOutcome outcome =
            UpdateLines(kind, list, fetch, [label](const std::string& text) {
                // Once the view has gone the label may have gone with it.
                if (!toolkit::CurrentStopToken().stop_requested()) {
                    label->SetText(text);
                }
            });
        // A catalogue that loaded gets its lines measured; dropped with the view.
        if (outcome == DownloadOutcome::Merged && services_.measureLatency) {
            toolkit::PostToWindowThread(&connections_, [this] { StartLatencyRound(false); });
        }
    }));
}

void LineListView::Remember(toolkit::WorkerHandle worker) {
    std::lock_guard guard(workersMutex_);
    std::erase_if(workers_, [](const toolkit::WorkerHandle& known) { return !known.Running(); });
    workers_.push_back(std::move(worker));
}

}  // namespace tamsor::lines
