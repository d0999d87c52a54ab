#include "platform/toolkit/report_list.h"

#include <QHeaderView>
#include <algorithm>
#include <string_view>

#include "platform/toolkit/row_order.h"
#include "platform/toolkit/shown_text.h"
#include "platform/toolkit/text.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

namespace {

// A packed row is its cells one after the other, each a header (seven bits a
// byte, low bits first, the high bit set on every byte but the last) and, for
// a cell of its own, its bytes: an even header is twice the length of the
// bytes that follow; an odd one is twice the number of a shared text of the
// cell's column, plus one. Cells past the last one packed read as empty, so a
// row's empty cells at its end are left out.
void AppendHeader(std::string& packed, size_t header) {
    while (header >= 0x80) {
        packed.push_back(static_cast<char>((header & 0x7F) | 0x80));
        header >>= 7;
    }
    packed.push_back(static_cast<char>(header));
}

size_t HeaderSize(size_t header) {
    size_t bytes = 1;
    for (; header >= 0x80; header >>= 7) {
        ++bytes;
    }
    return bytes;
}

// The number of the shared text that stands for `cell` in `column`, if any.
// How many of the cells are packed: all but the empty ones at the end.
size_t PackedCount(const ReportRow& cells) {
    size_t count = cells.size();
    while (count > 0 && cells[count - 1].empty()) {
        --count;
    }
    return count;
}

const std::uint32_t* SharedNumber(
    const std::vector<std::unordered_map<std::string_view, std::uint32_t>>& numbers, size_t column,
    const std::string& cell) {
    if (column >= numbers.size() || numbers[column].empty()) {
        return nullptr;
    }
    auto found = numbers[column].find(cell);
    return found == numbers[column].end() ? nullptr : &found->second;
}

// Calls `visit` with each cell of `packed` in order until it returns false; a
// number beyond the shared texts reads as empty text.
template <class Visit>
void ForEachCell(std::string_view packed, const std::vector<std::vector<std::string>>& shared,
                 Visit visit) {
    size_t at = 0;
    for (size_t column = 0; at < packed.size(); ++column) {
        size_t header = 0;
        int shift = 0;
        while (at < packed.size()) {
            const auto byte = static_cast<unsigned char>(packed[at++]);
            if (shift < 64) {
                header |= static_cast<size_t>(byte & 0x7FU) << shift;
            }
            shift += 7;
            if ((byte & 0x80U) == 0) {
                break;
            }
        }
        if (header & 1) {
            const size_t number = header >> 1;
            const bool known = column < shared.size() && number < shared[column].size();
            if (!visit(known ? std::string_view(shared[column][number]) : std::string_view())) {
                return;
            }
            continue;
        }
        const size_t length = std::min(header >> 1, packed.size() - at);
        if (!visit(packed.substr(at, length))) {
            return;
        }
        at += length;
    }
}

std::string_view CellOf(std::string_view packed,
                        const std::vector<std::vector<std::string>>& shared, size_t column) {
    std::string_view found;
    size_t current = 0;
    ForEachCell(packed, shared, [&](std::string_view cell) {
        if (current++ == column) {
            found = cell;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace

std::string_view ReportModel::Row(size_t row) const {
    const RowPlace place = rows_[row];
    return std::string_view(cells_).substr(place.start, place.size);
}

ReportRow ReportModel::Unpack(std::string_view packed) const {
    ReportRow cells;
    ForEachCell(packed, shared_, [&cells](std::string_view cell) {
        cells.emplace_back(cell);
        return true;
    });
    return cells;
}

ReportModel::RowPlace ReportModel::Store(const ReportRow& cells) {
    const size_t start = cells_.size();
    for (size_t column = 0; column < PackedCount(cells); ++column) {
        const std::string& cell = cells[column];
        if (const std::uint32_t* number = SharedNumber(sharedNumbers_, column, cell)) {
            AppendHeader(cells_, size_t{*number} * 2 + 1);
        } else {
            AppendHeader(cells_, cell.size() * 2);
            cells_.append(cell);
        }
    }
    rows_.push_back(
        {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(cells_.size() - start)});
    return rows_.back();
}

void ReportModel::ShareRepeatedTexts(const std::vector<ReportRow>& rows,
                                     const std::vector<int>& order) {
    // A column with more texts than this is not one of a few repeated ones.
    constexpr size_t kMostShared = 1024;
    shared_.assign(headings_.size(), {});
    sharedNumbers_.assign(headings_.size(), {});
    for (size_t column = 0; column < headings_.size(); ++column) {
        auto& numbers = sharedNumbers_[column];
        auto& texts = shared_[column];
        bool few = true;
        for (const int index : order) {
            const ReportRow& row = rows[static_cast<size_t>(index)];
            // Texts of a byte or none take no more room in the row itself.
            if (column >= row.size() || row[column].size() < 2) {
                continue;
            }
            const std::string& text = row[column];
            if (numbers.try_emplace(text, static_cast<std::uint32_t>(texts.size())).second) {
                if (numbers.size() > kMostShared) {
                    few = false;
                    break;
                }
                texts.push_back(text);
            }
        }
        // Texts that hardly repeat gain nothing from being shared.
        if (!few || numbers.size() * 2 > order.size()) {
            numbers.clear();
            texts = {};
        }
        texts.shrink_to_fit();
    }
}

int ReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    if (!derived_.empty()) {
        return ShownText(
            CellText(static_cast<size_t>(index.row()), static_cast<size_t>(index.column())));
    }
    // Cells hold catalogue and service texts: a huge one is cut, not laid out.
    return ShownText(CellOf(Row(static_cast<size_t>(index.row())), shared_,
                            static_cast<size_t>(index.column())));
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(headings_.size())) {
        return {};
    }
    return ToQt(headings_[static_cast<size_t>(section)]);
}

void ReportModel::AddColumn(const std::string& heading) {
    const int column = static_cast<int>(headings_.size());
    beginInsertColumns({}, column, column);
    headings_.push_back(heading);
    endInsertColumns();
}

int ReportModel::AppendRow() {
    const int row = static_cast<int>(rows_.size());
    beginInsertRows({}, row, row);
    Store(ReportRow(headings_.size()));
    endInsertRows();
    return row;
}

void ReportModel::WriteCell(int row, int column, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 ||
        column >= static_cast<int>(headings_.size())) {
        return;
    }
    ReportRow cells = Unpack(Row(static_cast<size_t>(row)));
    if (cells.size() < headings_.size()) {
        cells.resize(headings_.size());
    }
    cells[static_cast<size_t>(column)] = text;
    // The row is packed anew at the end; its old bytes stay unused until the
    // rows are replaced or deleted.
    const RowPlace place = Store(cells);
    rows_.pop_back();
    rows_[static_cast<size_t>(row)] = place;
    const QModelIndex changed = index(row, column);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

std::string ReportModel::ReadCell(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0) {
        return {};
    }
    return CellText(static_cast<size_t>(row), static_cast<size_t>(column));
}

void ReportModel::DeleteAllRows() {
    beginResetModel();
    rows_ = {};
    cells_ = {};
    shared_ = {};
    endResetModel();
}

void ReportModel::ReplaceRows(std::vector<ReportRow> rows) {
    std::vector<int> order(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    ShowRows(rows, order);
}

void ReportModel::ShowRows(const std::vector<ReportRow>& rows, const std::vector<int>& order) {
    beginResetModel();
    rows_ = {};
    cells_ = {};
    ShareRepeatedTexts(rows, order);
    // One block for all the cells, of exactly their size: no row's bytes lie
    // between freed ones, so the memory of the old rows can go back whole.
    size_t bytes = 0;
    for (const int index : order) {
        const ReportRow& cells = rows[static_cast<size_t>(index)];
        for (size_t column = 0; column < PackedCount(cells); ++column) {
            const std::string& cell = cells[column];
            if (const std::uint32_t* number = SharedNumber(sharedNumbers_, column, cell)) {
                bytes += HeaderSize(size_t{*number} * 2 + 1);
            } else {
                bytes += HeaderSize(cell.size() * 2) + cell.size();
            }
        }
    }
    rows_.reserve(order.size());
    cells_.reserve(bytes);
    for (const int index : order) {
        Store(rows[static_cast<size_t>(index)]);
    }
    // The numbers view the caller's rows; rows written later keep their texts.
    sharedNumbers_ = {};
    SortRows();
    endResetModel();
}

std::string ReportModel::CellText(size_t row, size_t column) const {
    auto derived = derived_.find(static_cast<int>(column));
    if (derived == derived_.end()) {
        return std::string(CellOf(Row(row), shared_, column));
    }
    const std::string_view source =
        CellOf(Row(row), shared_, static_cast<size_t>(derived->second.source));
    return derived->second.text ? derived->second.text(source) : std::string();
}

void ReportModel::SetDerivedColumn(int column, DerivedColumn derived) {
    derived_[column] = std::move(derived);
    RedrawColumn(column);
}

void ReportModel::RedrawColumn(int column) {
    if (rows_.empty() || column < 0 || column >= static_cast<int>(headings_.size())) {
        return;
    }
    Q_EMIT dataChanged(index(0, column), index(static_cast<int>(rows_.size()) - 1, column),
                       {Qt::DisplayRole});
}

void ReportModel::SortBy(int column, bool descending) {
    beginResetModel();
    sortColumn_ = column >= 0 && column < static_cast<int>(headings_.size()) ? column : -1;
    sortDescending_ = descending;
    SortRows();
    endResetModel();
}

void ReportModel::SortRows() {
    if (sortColumn_ < 0 || rows_.size() < 2) {
        return;
    }
    // The keys are taken once per row, not once per comparison.
    std::vector<std::uint32_t> order;
    auto derived = derived_.find(sortColumn_);
    if (derived != derived_.end() && (derived->second.rank || derived->second.ranks)) {
        const DerivedColumn& column = derived->second;
        std::vector<std::string_view> sources(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i) {
            sources[i] = CellOf(Row(i), shared_, static_cast<size_t>(column.source));
        }
        std::vector<std::int64_t> ranks;
        if (column.ranks) {
            ranks = column.ranks(sources);
        } else {
            ranks.resize(sources.size());
            std::transform(sources.begin(), sources.end(), ranks.begin(), column.rank);
        }
        ranks.resize(rows_.size());
        order = OrderByNumbers(ranks, sortDescending_);
    } else {
        // Views into cells_ and shared_, which stay put while the places move.
        std::vector<std::string_view> texts(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i) {
            texts[i] = CellOf(Row(i), shared_, static_cast<size_t>(sortColumn_));
        }
        order = OrderByTexts(texts, sortDescending_);
    }
    // Only the places move, eight bytes a row; the packed cells stay where they are.
    std::vector<RowPlace> sorted;
    sorted.reserve(rows_.size());
    for (const std::uint32_t i : order) {
        sorted.push_back(rows_[i]);
    }
    rows_ = std::move(sorted);
}

ReportList::ReportList(QWidget* parent, const std::string& name, QRect geometry)
    : QTableView(parent) {
    setObjectName(ToQt(name));
    setGeometry(geometry);
    setModel(&model_);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    // Tab leaves the list as it leaves any other control. With item navigation on,
    // hiding the focused list (a drop-down closing on its pick) would send it a
    // Tab that moves the current row on and reports a second, unwanted pick.
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(26);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(0);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current); });
    // A reset leaves no current row; the next row made current is a real change.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { lastRow_ = -1; });
}

void ReportList::AddColumn(const std::string& heading, int width) {
    ApplyWrite(this, [this, heading, width] {
        model_.AddColumn(heading);
        const int column = model_.columnCount() - 1;
        setColumnWidth(column, width);
        setColumnHidden(column, width <= 0);
    });
}

int ReportList::AppendRow() {
    // The index is known at once, so rows appended from a worker line up with
    // the cell writes that follow them.
    return ApplyRead<int>(this, [this] { return model_.AppendRow(); });
}

void ReportList::WriteCell(int row, int column, const std::string& text) {
    ApplyWrite(this, [this, row, column, text] { model_.WriteCell(row, column, text); });
}

std::string ReportList::ReadCell(int row, int column) const {
    return ApplyRead<std::string>(const_cast<ReportList*>(this),
                                  [this, row, column] { return model_.ReadCell(row, column); });
}

int ReportList::RowCount() const {
    return ApplyRead<int>(const_cast<ReportList*>(this), [this] { return model_.rowCount(); });
}

void ReportList::DeleteAllRows() {
    ApplyWrite(this, [this] { model_.DeleteAllRows(); });
}

void ReportList::ReplaceRows(std::vector<ReportRow> rows) {
    ApplyWrite(this,
               [this, rows = std::move(rows)]() mutable { model_.ReplaceRows(std::move(rows)); });
}

void ReportList::ShowRows(std::shared_ptr<const std::vector<ReportRow>> rows,
                          std::vector<int> order) {
    ApplyWrite(this, [this, rows = std::move(rows), order = std::move(order)] {
        if (rows) {
            model_.ShowRows(*rows, order);
        }
    });
}

void ReportList::SetDerivedColumn(int column, DerivedColumn derived) {
    ApplyWrite(this, [this, column, derived = std::move(derived)]() mutable {
        model_.SetDerivedColumn(column, std::move(derived));
    });
}

void ReportList::RedrawColumn(int column) {
    ApplyWrite(this, [this, column] { model_.RedrawColumn(column); });
}

void ReportList::SortBy(int column, bool descending) {
    ApplyWrite(this, [this, column, descending] { model_.SortBy(column, descending); });
}

int ReportList::SortColumn() const {
    return ApplyRead<int>(const_cast<ReportList*>(this), [this] { return model_.SortColumn(); });
}

bool ReportList::SortDescending() const {
    return ApplyRead<bool>(const_cast<ReportList*>(this),
                           [this] { return model_.SortDescending(); });
}

int ReportList::CurrentRow() const {
    return ApplyRead<int>(const_cast<ReportList*>(this), [this] {
        const QModelIndex current = currentIndex();
        return current.isValid() ? current.row() : -1;
    });
}

void ReportList::SetCurrentRow(int row) {
    ApplyWrite(this, [this, row] {
        if (row < 0 || row >= model_.rowCount()) {
            return;
        }
        setCurrentIndex(model_.index(row, 0));
    });
}

void ReportList::SetVisible(bool visible) {
    ApplyWrite(this, [this, visible] { setVisible(visible); });
}

bool ReportList::IsVisible() const {
    return ApplyRead<bool>(const_cast<ReportList*>(this), [this] { return isVisible(); });
}

void ReportList::SetHeight(int height) {
    ApplyWrite(this, [this, height] { resize(width(), height); });
}

void ReportList::OnCurrentChanged(const QModelIndex& current) {
    const int row = current.isValid() ? current.row() : -1;
    if (row == lastRow_) {
        return;
    }
    lastRow_ = row;
    if (row >= 0) {
        Q_EMIT currentRowChanged(row);
    }
}

}  // namespace tamsor::toolkit
