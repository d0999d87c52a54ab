// The latency column of the line list: its cells come from the latency measured
// for each line's host, rounds start after a catalogue loads and on the probe
// control, and the headings sort the list.
#include <QHeaderView>
#include <QTimer>
#include <chrono>
#include <limits>
#include <unordered_set>

#include "lines/line_list_view.h"
#include "lines/line_rows.h"
#include "lines/line_view_texts.h"
#include "platform/toolkit/text.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::lines {

namespace {

constexpr int kLatencyColumnWidth = 70;
// Lines that answered sort first, fastest first; then those that did not; then
// those not measured yet.
constexpr std::int64_t kNotMeasuredRank = std::numeric_limits<std::int64_t>::max();
// Where the latency column is shown: after the carrier, before the status.
constexpr int kLatencyShownAt = kColumnStatus;
// Figures are taken in and drawn at most once in this while. A round over
// thousands of lines answers hundreds of times a second, and a take and redraw per
// answer kept the window thread busy for a third of the round; twenty redraws a
// second still fill the column in as the answers come.
constexpr std::chrono::milliseconds kLatencyTakeInterval{50};

// The tip of the latency heading: the port the figures were measured on.
std::string LatencyTip(const std::string& protocol) {
    const std::string port = std::to_string(ProbePortFor(protocol));
    if (protocol == "L2TP") {
        return "L2TP: TCP " + port + " (PPTP)";
    }
    return (protocol.empty() ? std::string("PPTP") : protocol) + ": TCP " + port;
}

}  // namespace

void LineListView::SetUpLatencyColumn() {
    // The model draws the column's cells from each line's host (LatencyCell).
    controls_.lineList->SetColumnWidth(kColumnLatency, kLatencyColumnWidth);
    QHeaderView* header = controls_.lineList->horizontalHeader();
    header->moveSection(header->visualIndex(kColumnLatency), kLatencyShownAt);
    if (services_.measureLatency) {
        platform::Clock& clock = services_.clock ? *services_.clock : platform::SystemClock();
        prober_ =
            std::make_unique<LineLatencyProber>(services_.workers, clock, services_.latencyLimits);
    }
}

void LineListView::ConnectHeadings() {
    const std::pair<toolkit::TransparentLabel*, int> headings[] = {
        {controls_.provinceHeading, kColumnProvince},
        {controls_.cityHeading, kColumnCity},
        {controls_.ispHeading, kColumnIsp},
        {controls_.latencyHeading, kColumnLatency},
        {controls_.statusHeading, kColumnStatus}};
    for (const auto& [heading, column] : headings) {
        if (heading) {
            QObject::connect(heading, &toolkit::TransparentLabel::pressed, &connections_,
                             [this, column = column] { SortByColumn(column); });
        }
    }
    if (controls_.latencyProbe) {
        QObject::connect(controls_.latencyProbe, &toolkit::TransparentLabel::pressed, &connections_,
                         [this] { StartLatencyRound(true); });
    }
}

void LineListView::SortByColumn(int column) {
    toolkit::ReportList& list = *controls_.lineList;
    const bool again = list.SortColumn() == column;
    list.SortBy(column, again && !list.SortDescending());
}

void LineListView::StartLatencyRound(bool asked) {
    if (!toolkit::IsWindowThread()) {
        toolkit::CallOnWindowThread([this, asked] { StartLatencyRound(asked); });
        return;
    }
    if (!prober_) {
        return;
    }
    const std::string& mode = services_.values.lineMode;
    if (mode != kDynamicMode && mode != kStaticMode) {
        return;
    }
    // The catalogue is walked on the round's worker: for 10,000 lines that took
    // the window thread 6 to 17 ms, and it waits for the catalogue's lock.
    auto listHosts = [&list = ListForFilter(services_.catalogues, mode)] {
        std::vector<std::string> hosts;
        std::unordered_set<std::string> seen;
        WalkLines(list, [&](const LineGroup&, const LineRecord& line) {
            std::string host(line.domain);
            if (line.status != kStatusAbandoned && !host.empty() && seen.insert(host).second) {
                hosts.push_back(std::move(host));
            }
        });
        return hosts;
    };
    const std::string protocol = services_.settings().Read(service::kProtocol);
    if (controls_.latencyHeading) {
        controls_.latencyHeading->setToolTip(toolkit::ToQt(LatencyTip(protocol)));
    }
    const std::uint16_t port =
        services_.latencyPort ? services_.latencyPort(protocol) : ProbePortFor(protocol);
    prober_->StartListing(listHosts, port, asked, [this](const HostLatency& latency) {
        std::lock_guard guard(pendingMutex_);
        pendingLatencies_.push_back(latency);
        // The first of a batch asks the window thread to take them all once the
        // interval has passed; those that come meanwhile join the batch. The wait
        // is a paint's pacing, not the program's time: it stays on Qt's timer.
        if (pendingLatencies_.size() == 1) {
            toolkit::PostToWindowThread(&connections_, [this] {
                QTimer::singleShot(kLatencyTakeInterval, &connections_,
                                   [this] { TakeLatencyArrivals(); });
            });
        }
    });
}

void LineListView::TakeLatencyArrivals() {
    std::vector<HostLatency> arrived;
    {
        std::lock_guard guard(pendingMutex_);
        arrived.swap(pendingLatencies_);
    }
    TakeLatencies(std::move(arrived));
}

void LineListView::TakeLatencies(std::vector<HostLatency> latencies) {
    if (!toolkit::IsWindowThread()) {
        toolkit::CallOnWindowThread([this, &latencies] { TakeLatencies(std::move(latencies)); });
        return;
    }
    {
        std::lock_guard guard(ranksMutex_);
        for (const HostLatency& latency : latencies) {
            latencyRanks_.Set(latency.host,
                              latency.answered ? latency.time.count() : kNotMeasuredRank - 1);
        }
    }
    for (HostLatency& latency : latencies) {
        std::string host = latency.host;
        latencies_[std::move(host)] = std::move(latency);
    }
    // Only the cells are drawn again: the rows stay where they are, so a figure
    // that arrives never moves the chosen row or the one the user is on. A sort
    // by latency takes the new figures at the next click, refill or filter.
    controls_.lineList->RedrawColumn(kColumnLatency);
}

std::string LineListView::LatencyCell(std::string_view host) const {
    auto found = latencies_.find(host);
    return found == latencies_.end() ? std::string() : LatencyText(found->second);
}

std::vector<std::int64_t> LineListView::LatencyRanksOf(
    const std::vector<std::string_view>& hosts) const {
    std::lock_guard guard(ranksMutex_);
    return latencyRanks_.FindAll(hosts, kNotMeasuredRank);
}

}  // namespace tamsor::lines
