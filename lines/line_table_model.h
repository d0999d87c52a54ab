#pragma once
// The line list's model: one row per listed line, each row only the line's
// place in its catalogue (eight bytes), its texts read from the catalogue's own
// records when a cell is drawn or read. A list of 100,000 lines so holds no
// copy of any host or city. The rows are the list's order: the filter decides
// which places are listed, the kept sort orders them (SortLinePlaces), on a
// worker when the rows are collected there.
//
// The columns are those of the list as scripts and tests read it: 0 empty,
// province, city, carrier, status, host, static address, latency; the host and
// the address are hidden columns of the view. Each line's values are also
// given by role, typed.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lines/line_records.h"
#include "lines/line_rows.h"
#include "platform/toolkit/report_list_model.h"

namespace tamsor::lines {

// The number of the line list's columns, the latency one included.
inline constexpr int kLineTableColumnCount = kColumnLatency + 1;

// Latency ranks of hosts, smaller first: the sort's one lookup per row. Any thread.
using LatencyRanks = std::function<std::vector<std::int64_t>(const std::vector<std::string_view>&)>;

// Places collected and, when `sortColumn` is not -1, sorted by that column.
struct SortedPlaces {
    LinePlaces places;
    int sortColumn = -1;
    bool descending = false;
};
// Places still being collected on another thread.
using PendingPlaces = std::shared_future<std::shared_ptr<SortedPlaces>>;

// Orders `places` of `list` by `column` (stable), by the texts its cells show,
// the status by its word, the latency by `ranks`. The caller holds the list's lock.
void SortLinePlaces(const LineList& list, LinePlaces& places, int column, bool descending,
                    const LatencyRanks& ranks);

class LineTableModel : public toolkit::ReportListModel {
    Q_OBJECT
public:
    enum Role {
        ProvinceRole = Qt::UserRole + 1,
        CityRole,
        IspRole,
        StatusRole,  // the status number
        HostRole,
        StaticIpRole,  // static lines only
        LatencyRole,   // the latency rank: ms for a line that answered; none when not measured
    };

    // `latencyText` is what a host's latency cell shows (window thread);
    // `ranks` the sort's ranks (any thread).
    LineTableModel(std::function<std::string(std::string_view host)> latencyText,
                   LatencyRanks ranks);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    std::string ReadCell(int row, int column) const override;
    void DeleteAllRows() override;
    void FinishPendingRows(bool wait) override;
    void SortBy(int column, bool descending) override;
    int SortColumn() const override { return sortColumn_; }
    bool SortDescending() const override { return sortDescending_; }
    void RedrawColumn(int column) override;

    // Lists `places` of `list` as `mode` shows them (in a mode other than the
    // two kinds every cell is empty), sorted as kept; one model reset.
    void ShowPlaces(LineList& list, std::string_view mode, LinePlaces places);
    // Places still being collected: the list is empty until FinishPendingRows
    // takes them in, so no old row can be picked meanwhile.
    void ShowPendingPlaces(LineList& list, std::string_view mode, PendingPlaces pending);

private:
    void Show(LineList& list, std::string_view mode);
    // The text of `column` for `line`; the caller holds the list's lock.
    std::string CellText(const LineRecord& line, int column) const;
    QVariant RoleValue(const LineRecord& line, int role) const;
    void SortPlaces();
    // A cell was drawn blank while a merge held the catalogue: every cell is
    // drawn again once the merge has had its moment.
    void RedrawSoon() const;

    std::function<std::string(std::string_view)> latencyText_;
    LatencyRanks ranks_;
    LineList* list_ = nullptr;
    bool showsTexts_ = false;
    bool showsStaticIp_ = false;
    LinePlaces places_;
    // Valid while places are pending; then places_ is empty.
    PendingPlaces pending_;
    int sortColumn_ = -1;
    mutable bool redrawQueued_ = false;
    bool sortDescending_ = false;
};

}  // namespace tamsor::lines
