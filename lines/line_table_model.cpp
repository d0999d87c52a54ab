/*
 * Serves the line list's rows to the table view as places in a catalogue, reading each cell's text
 * from its record at draw time instead of copying it. Rows come either at once through ShowPlaces,
 * or as a future from a worker through ShowPendingPlaces that FinishPendingRows later takes in;
 * both end in the kept sort unless the worker already sorted by it. Drawing only tries the
 * catalogue's shared lock: while a merge holds it, cells come back blank and one repaint of the
 * whole table is queued a frame later. Sorting takes one key per row and orders the places through
 * the toolkit's row-order helpers, the latency column by the ranks function.
 */
#include "lines/line_table_model.h"

#include <QTimer>
#include <array>
#include <limits>
#include <mutex>
#include <shared_mutex>

#include "lines/line_view_texts.h"
#include "lines/line_view_values.h"
#include "platform/toolkit/row_order.h"
#include "platform/toolkit/shown_text.h"
#include "platform/toolkit/text.h"

namespace tamsor::lines {

namespace {

// How soon cells drawn blank during a merge are drawn again: a frame.
constexpr int kBlankRedrawMs = 16;

// Indexed by column, with column 0 untitled; its size is the column count, so headerData indexes
// it directly.
constexpr std::array<const char*, kLineTableColumnCount> kHeadings{"",
                                                                   kHeadingProvince,
                                                                   kHeadingCity,
                                                                   kHeadingIsp,
                                                                   kHeadingStatus,
                                                                   kHeadingServer,
                                                                   kHeadingStaticIp,
                                                                   kHeadingLatency};

// The text a text column shows of `line`; the status by its word.
std::string_view TextOf(const LineRecord& line, int column) {
    // The views point into the record, so they hold only while the catalogue's lock is held.
    switch (column) {
        case kColumnProvince:
            return line.province.view();
        case kColumnCity:
            return line.city.view();
        case kColumnIsp:
            return line.isp.view();
        case kColumnStatus:
            return StatusWord(line.status);
        case kColumnServer:
            return line.domain.view();
        case kColumnStaticIp:
            return line.ip.view();
        default:
            return {};
    }
}

}  // namespace

void SortLinePlaces(const LineList& list, LinePlaces& places, int column, bool descending,
                    const LatencyRanks& ranks) {
    // A negative column means unsorted; fewer than two rows have nothing to order.
    if (column < 0 || places.size() < 2) {
        return;
    }
    // The keys are taken once per row, not once per comparison; they view the
    // records' texts, which stay put while the lock is held.
    std::vector<std::string_view> texts(places.size());
    // A place the list no longer holds gets an empty key; the latency column keys by host, which
    // the ranks function turns into numbers.
    for (size_t i = 0; i < places.size(); ++i) {
        const LineRecord* line = LineAt(list, places[i]);
        texts[i] = line ? TextOf(*line, column == kColumnLatency ? kColumnServer : column)
                        : std::string_view();
    }
    std::vector<std::uint32_t> order;
    if (column == kColumnLatency) {
        // Without a ranks function the latency sort leaves the order as it stands.
        if (!ranks) {
            return;
        }
        std::vector<std::int64_t> keys = ranks(texts);
        // Hosts the answer does not cover take the int64 maximum, the rank RoleValue treats as no
        // figure.
        keys.resize(places.size(), std::numeric_limits<std::int64_t>::max());
        order = toolkit::OrderByNumbers(keys, descending);
    } else {
        order = toolkit::OrderByTexts(texts, descending);
    }
    // order holds indices into places; the places are rebuilt in that order.
    LinePlaces sorted;
    sorted.reserve(places.size());
    for (const std::uint32_t i : order) {
        sorted.push_back(places[i]);
    }
    places = std::move(sorted);
}

LineTableModel::LineTableModel(std::function<std::string(std::string_view)> latencyText,
                               LatencyRanks ranks)
    : latencyText_(std::move(latencyText)), ranks_(std::move(ranks)) {}

int LineTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(places_.size());
}

int LineTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kLineTableColumnCount;
}

void LineTableModel::RedrawSoon() const {
    // Any number of blank cells drawn before the timer fires fold into one repaint.
    if (redrawQueued_) {
        return;
    }
    redrawQueued_ = true;
    // data is const, but the queued flag is the model's own state; with the model as the timer's
    // context, Qt drops the call if the model is gone first.
    auto* self = const_cast<LineTableModel*>(this);
    QTimer::singleShot(kBlankRedrawMs, self, [self] {
        self->redrawQueued_ = false;
        // The rows may have gone meanwhile (DeleteAllRows), leaving no range to repaint.
        if (self->rowCount() > 0) {
            Q_EMIT self->dataChanged(self->index(0, 0),
                                     self->index(self->rowCount() - 1, self->columnCount() - 1));
        }
    });
}

QVariant LineTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !list_ || index.row() >= rowCount()) {
        return {};
    }
    // Only the display role and the model's own roles from ProvinceRole to LatencyRole are
    // answered.
    if (role != Qt::DisplayRole && (role < ProvinceRole || role > LatencyRole)) {
        return {};
    }
    // Drawing never waits: while a merge holds the catalogue (its own short run;
    // the parse runs before), the cell is drawn blank and drawn again shortly.
    std::shared_lock guard(list_->lock, std::try_to_lock);
    // The display role gets an empty string so the cell is drawn empty, not left without a value.
    if (!guard.owns_lock()) {
        RedrawSoon();
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    const LineRecord* line = LineAt(*list_, places_[static_cast<size_t>(index.row())]);
    // A mode that is neither dynamic nor static shows no texts, as FillLineRow leaves such rows
    // empty.
    if (!line || !showsTexts_) {
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    if (role == Qt::DisplayRole) {
        // Cells hold catalogue texts: a huge one is cut, not laid out.
        return toolkit::ShownText(CellText(*line, index.column()));
    }
    return RoleValue(*line, role);
}

QVariant LineTableModel::RoleValue(const LineRecord& line, int role) const {
    switch (role) {
        case ProvinceRole:
            return toolkit::ToQt(std::string(line.province.view()));
        case CityRole:
            return toolkit::ToQt(std::string(line.city.view()));
        case IspRole:
            return toolkit::ToQt(std::string(line.isp.view()));
        case StatusRole:
            return line.status;
        case HostRole:
            return toolkit::ToQt(std::string(line.domain.view()));
        case StaticIpRole:
            // The static address is given only in static mode, as the cell is.
            return toolkit::ToQt(showsStaticIp_ ? std::string(line.ip.view()) : std::string());
        case LatencyRole: {
            if (!ranks_) {
                return {};
            }
            // A one-host batch answers with one rank; the int64 maximum means no figure and gives
            // an empty variant.
            const std::int64_t rank = ranks_({line.domain.view()}).at(0);
            return rank == std::numeric_limits<std::int64_t>::max() ? QVariant()
                                                                    : QVariant::fromValue(rank);
        }
        default:
            return {};
    }
}

QVariant LineTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= kLineTableColumnCount) {
        return {};
    }
    return toolkit::ToQt(kHeadings[static_cast<size_t>(section)]);
}

std::string LineTableModel::CellText(const LineRecord& line, int column) const {
    if (column == kColumnLatency) {
        return latencyText_ ? latencyText_(line.domain.view()) : std::string();
    }
    // Outside static mode the column stays empty even though static records carry an address.
    if (column == kColumnStaticIp && !showsStaticIp_) {
        return {};
    }
    return std::string(TextOf(line, column));
}

// Unlike data, this waits for the lock, so a read during a merge returns the text, not a blank.
std::string LineTableModel::ReadCell(int row, int column) const {
    if (!list_ || row < 0 || row >= rowCount() || column < 0 || column >= kLineTableColumnCount ||
        !showsTexts_) {
        return {};
    }
    std::shared_lock guard(list_->lock);
    const LineRecord* line = LineAt(*list_, places_[static_cast<size_t>(row)]);
    return line ? CellText(*line, column) : std::string();
}

void LineTableModel::DeleteAllRows() {
    // The pending future is dropped too, so a worker's late result can no longer replace the
    // emptied list.
    beginResetModel();
    places_ = {};
    pending_ = {};
    endResetModel();
}

// Sets the list and the mode's flags only; callers wrap it in a model reset.
void LineTableModel::Show(LineList& list, std::string_view mode) {
    list_ = &list;
    showsTexts_ = mode == kDynamicMode || mode == kStaticMode;
    showsStaticIp_ = mode == kStaticMode;
}

// Dropping the pending future keeps an older worker's rows from replacing these later; the rows
// are sorted before the view sees them.
void LineTableModel::ShowPlaces(LineList& list, std::string_view mode, LinePlaces places) {
    beginResetModel();
    pending_ = {};
    Show(list, mode);
    places_ = std::move(places);
    SortPlaces();
    endResetModel();
}

// The table shows no rows until FinishPendingRows takes the worker's result.
void LineTableModel::ShowPendingPlaces(LineList& list, std::string_view mode,
                                       PendingPlaces pending) {
    beginResetModel();
    places_ = {};
    Show(list, mode);
    pending_ = std::move(pending);
    endResetModel();
}

void LineTableModel::FinishPendingRows(bool wait) {
    // Without wait it returns unless the result is ready, so a poll never blocks the window
    // thread; with wait, get blocks until the worker delivers.
    if (!pending_.valid() ||
        (!wait && pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)) {
        return;
    }
    std::shared_ptr<SortedPlaces> taken;
    try {
        // Only future_error is caught, as when the promise went without a value; the rows then
        // stay empty.
        taken = pending_.get();
    } catch (const std::future_error&) {
        // The collection was abandoned: no rows.
    }
    pending_ = {};
    beginResetModel();
    places_ = taken ? std::move(taken->places) : LinePlaces();
    // Places sorted where they were collected, by the sort kept now, need no sort.
    if (!taken || taken->sortColumn != sortColumn_ || taken->descending != sortDescending_) {
        SortPlaces();
    }
    endResetModel();
}

void LineTableModel::SortBy(int column, bool descending) {
    beginResetModel();
    // An out-of-range column turns sorting off; the rows keep their present order rather than
    // going back to catalogue order.
    sortColumn_ = column >= 0 && column < kLineTableColumnCount ? column : -1;
    sortDescending_ = descending;
    SortPlaces();
    endResetModel();
}

void LineTableModel::SortPlaces() {
    // In a mode that shows no texts every key is empty: the order stays.
    if (!list_ || !showsTexts_ || sortColumn_ < 0) {
        return;
    }
    // The shared lock keeps the records' texts in place while the sort views them.
    std::shared_lock guard(list_->lock);
    SortLinePlaces(*list_, places_, sortColumn_, sortDescending_, ranks_);
}

void LineTableModel::RedrawColumn(int column) {
    // Only this column is repainted, for the display and latency roles, as when new figures
    // arrive; the other columns are left alone.
    if (places_.empty() || column < 0 || column >= kLineTableColumnCount) {
        return;
    }
    Q_EMIT dataChanged(index(0, column), index(static_cast<int>(places_.size()) - 1, column),
                       {Qt::DisplayRole, LatencyRole});
}

}  // namespace tamsor::lines
