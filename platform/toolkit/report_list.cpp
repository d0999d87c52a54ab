/*
 * ReportModel serves packed rows to a view, one column per heading. A derived column computes its
 * text from another column's cell and may give numbers to sort by. Rows come packed from plain
 * rows, or pending from a worker; any later read or write first takes those in through
 * FinishPendingRows. Every change to the rows sits between begin and end reset or insert calls,
 * and the kept sort is applied again when new rows land. ReportList wraps the model in a table
 * view whose calls go through ApplyWrite or ApplyRead; it may show another model, but column, row
 * and cell writes go to its own.
 */
#include "platform/toolkit/report_list.h"

#include <QHeaderView>
#include <algorithm>
#include <chrono>
#include <string_view>

#include "platform/toolkit/row_order.h"
#include "platform/toolkit/shown_text.h"
#include "platform/toolkit/text.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

int ReportModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent has no children, so only the root counts rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    // Only the display role carries text; every other role gets an empty variant.
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    // Once any derived column exists, every cell goes through CellText, which copies a string;
    // otherwise the packed cell's view goes straight to ShownText.
    if (!derived_.empty()) {
        return ShownText(
            CellText(static_cast<size_t>(index.row()), static_cast<size_t>(index.column())));
    }
    // Cells hold catalogue and service texts: a huge one is cut, not laid out.
    return ShownText(
        rows_.Cell(static_cast<size_t>(index.row()), static_cast<size_t>(index.column())));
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
    // A new column always goes at the end.
    beginInsertColumns({}, column, column);
    headings_.push_back(heading);
    endInsertColumns();
}

int ReportModel::AppendRow() {
    // Pending rows are taken in first, so the new row follows them and is not wiped out by their
    // later arrival.
    FinishPendingRows(true);
    const int row = static_cast<int>(rows_.size());
    beginInsertRows({}, row, row);
    // The row starts as empty texts, one per current column.
    rows_.Append(ReportRow(headings_.size()));
    endInsertRows();
    return row;
}

void ReportModel::WriteCell(int row, int column, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 ||
        column >= static_cast<int>(headings_.size())) {
        return;
    }
    FinishPendingRows(true);
    ReportRow cells = rows_.Unpack(static_cast<size_t>(row));
    // Rows packed before a later AddColumn can be shorter than the headings, so they are padded
    // before the column is written.
    if (cells.size() < headings_.size()) {
        cells.resize(headings_.size());
    }
    cells[static_cast<size_t>(column)] = text;
    // The whole row is packed again, and Replace leaves the old bytes unused, so many writes to
    // one row grow the packed text until the rows are replaced.
    rows_.Replace(static_cast<size_t>(row), cells);
    const QModelIndex changed = index(row, column);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

std::string ReportModel::ReadCell(int row, int column) const {
    // The column is not checked against the headings; past a row's last cell, Cell gives an empty
    // text.
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0) {
        return {};
    }
    return CellText(static_cast<size_t>(row), static_cast<size_t>(column));
}

void ReportModel::DeleteAllRows() {
    beginResetModel();
    rows_ = {};
    // Clearing pending_ drops rows still being packed, so they never fill the cleared list later.
    pending_ = {};
    endResetModel();
}

void ReportModel::ReplaceRows(std::vector<ReportRow> rows) {
    // The identity order keeps the rows as given.
    std::vector<int> order(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    ShowRows(rows, order);
}

void ReportModel::ShowRows(const std::vector<ReportRow>& rows, const std::vector<int>& order) {
    // Only the rows that order names are packed, in its order; a row named twice is packed twice.
    RowPacker packer(headings_.size(), order.size());
    for (const int index : order) {
        packer.Add(rows[static_cast<size_t>(index)]);
    }
    ShowPackedRows(std::move(packer).Finish());
}

void ReportModel::ShowPackedRows(PackedRows rows) {
    beginResetModel();
    // The old rows go first, so the sort's work arrays can reuse their memory.
    rows_ = {};
    // Pending rows are dropped so that, when collected, they cannot overwrite these.
    pending_ = {};
    rows_ = std::move(rows);
    // The kept sort is applied to the new rows inside the reset.
    SortRows();
    endResetModel();
}

void ReportModel::ShowPendingRows(PendingRows rows) {
    beginResetModel();
    rows_ = {};
    // The view shows no rows until FinishPendingRows takes in the packed result.
    pending_ = std::move(rows);
    endResetModel();
}

void ReportModel::FinishPendingRows(bool wait) {
    // With nothing pending this does nothing; without wait, rows still being packed are left for a
    // later call, so polling never blocks.
    if (!pending_.valid() ||
        (!wait && pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)) {
        return;
    }
    std::shared_ptr<PackedRows> rows;
    try {
        // A broken promise surfaces as future_error and gives an empty list; other exceptions from
        // the packing are not caught here.
        rows = pending_.get();
    } catch (const std::future_error&) {
        // The packing was abandoned: no rows.
    }
    pending_ = {};
    beginResetModel();
    rows_ = rows ? std::move(*rows) : PackedRows();
    // Rows sorted where they were packed, by the sort kept now, need no sort.
    if (!rows_.SortedByText(sortColumn_, sortDescending_) || derived_.count(sortColumn_)) {
        // A derived sort column is sorted again even when the rows came sorted, since the packer
        // sorted by stored text, not by the derived numbers.
        SortRows();
    }
    endResetModel();
}

std::string ReportModel::CellText(size_t row, size_t column) const {
    // A column without a derived entry reads its packed text; a derived one turns its source
    // column's cell into text, or gives empty text when it has no text function.
    auto derived = derived_.find(static_cast<int>(column));
    if (derived == derived_.end()) {
        return std::string(rows_.Cell(row, column));
    }
    const std::string_view source = rows_.Cell(row, static_cast<size_t>(derived->second.source));
    return derived->second.text ? derived->second.text(source) : std::string();
}

void ReportModel::SetDerivedColumn(int column, DerivedColumn derived) {
    // Setting a column again replaces its entry. The column is redrawn, but the rows are not
    // sorted again.
    derived_[column] = std::move(derived);
    RedrawColumn(column);
}

void ReportModel::RedrawColumn(int column) {
    // No rows or a column out of range emit nothing; otherwise one dataChanged spans the column
    // from the first row to the last.
    if (rows_.empty() || column < 0 || column >= static_cast<int>(headings_.size())) {
        return;
    }
    Q_EMIT dataChanged(index(0, column), index(static_cast<int>(rows_.size()) - 1, column),
                       {Qt::DisplayRole});
}

void ReportModel::SortBy(int column, bool descending) {
    beginResetModel();
    // A column out of range turns sorting off (-1), and the rows keep their present order.
    sortColumn_ = column >= 0 && column < static_cast<int>(headings_.size()) ? column : -1;
    sortDescending_ = descending;
    SortRows();
    endResetModel();
}

void ReportModel::SortRows() {
    // With sorting off or fewer than two rows there is nothing to sort.
    if (sortColumn_ < 0 || rows_.size() < 2) {
        return;
    }
    // The keys are taken once per row, not once per comparison.
    std::vector<std::uint32_t> order;
    auto derived = derived_.find(sortColumn_);
    // Only derived columns with a rank or ranks function sort by number; every other column sorts
    // by its own packed text.
    if (derived != derived_.end() && (derived->second.rank || derived->second.ranks)) {
        const DerivedColumn& column = derived->second;
        std::vector<std::string_view> sources(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i) {
            sources[i] = rows_.Cell(i, static_cast<size_t>(column.source));
        }
        std::vector<std::int64_t> ranks;
        if (column.ranks) {
            // ranks gets every source cell in one call; otherwise rank is applied to one cell at a
            // time.
            ranks = column.ranks(sources);
        } else {
            ranks.resize(sources.size());
            std::transform(sources.begin(), sources.end(), ranks.begin(), column.rank);
        }
        // Resized so that a ranks function returning too few or too many numbers still gives one
        // per row; missing numbers are zero.
        ranks.resize(rows_.size());
        order = OrderByNumbers(ranks, sortDescending_);
    } else {
        // SortByText reorders in place and notes the sort, so no Reorder follows.
        rows_.SortByText(static_cast<size_t>(sortColumn_), sortDescending_);
        return;
    }
    rows_.Reorder(order);
}

ReportList::ReportList(QWidget* parent, const std::string& name, QRect geometry)
    : QTableView(parent) {
    setObjectName(ToQt(name));
    setGeometry(geometry);
    // The view starts on the list's own model; UseModel can swap in another.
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
    // Rows are a fixed 26 pixels, so the view places them without asking each row for its size.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(26);
    // Column widths come only from AddColumn and SetColumnWidth; the user cannot drag them.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    // A minimum of zero lets a column be narrowed all the way.
    horizontalHeader()->setMinimumSectionSize(0);
    ConnectShownModel();
}

void ReportList::ConnectShownModel() {
    // Each model set gets a selection model of its own.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current); });
    // A reset leaves no current row; the next row made current is a real change.
    disconnect(resetConnection_);
    // Only one reset connection is kept: the previous model's is dropped just above, so its resets
    // no longer clear lastRow_.
    resetConnection_ =
        connect(shown_, &QAbstractItemModel::modelReset, this, [this] { lastRow_ = -1; });
}

void ReportList::UseModel(ReportListModel* model) {
    // Taken before setModel, which gives the view a new selection model.
    QItemSelectionModel* old = selectionModel();
    // A null model brings back the list's own model.
    shown_ = model ? model : &model_;
    setModel(shown_);
    // setModel leaves the old selection model to its caller.
    delete old;
    // Forgets the last reported row, so the first current row in the new model is reported.
    lastRow_ = -1;
    ConnectShownModel();
}

void ReportList::SetColumnWidth(int column, int width) {
    setColumnWidth(column, width);
    // A width of zero or less hides the column.
    setColumnHidden(column, width <= 0);
}

void ReportList::AddColumn(const std::string& heading, int width) {
    ApplyWrite(this, [this, heading, width] {
        model_.AddColumn(heading);
        // The width goes to the column the model just added at the end.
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
    auto* self = const_cast<ReportList*>(this);
    return ApplyRead<std::string>(self, [self, row, column] {
        // Pending rows are waited for, so a read right after ShowPendingRows sees the packed rows
        // rather than an empty list.
        self->shown_->FinishPendingRows(true);
        return self->shown_->ReadCell(row, column);
    });
}

int ReportList::RowCount() const {
    auto* self = const_cast<ReportList*>(this);
    return ApplyRead<int>(self, [self] {
        // Waits for pending rows so that they are counted.
        self->shown_->FinishPendingRows(true);
        return self->shown_->rowCount();
    });
}

void ReportList::DeleteAllRows() {
    ApplyWrite(this, [this] { shown_->DeleteAllRows(); });
}

void ReportList::ReplaceRows(std::vector<ReportRow> rows) {
    ApplyWrite(this,
               [this, rows = std::move(rows)]() mutable { model_.ReplaceRows(std::move(rows)); });
}

void ReportList::ShowRows(std::shared_ptr<const std::vector<ReportRow>> rows,
                          std::vector<int> order) {
    ApplyWrite(this, [this, rows = std::move(rows), order = std::move(order)] {
        // A null rows pointer leaves the list as it is.
        if (rows) {
            model_.ShowRows(*rows, order);
        }
    });
}

void ReportList::ShowPackedRows(PackedRows rows) {
    // Held by a shared pointer: the write is a copyable function.
    auto held = std::make_shared<PackedRows>(std::move(rows));
    ApplyWrite(this, [this, held] { model_.ShowPackedRows(std::move(*held)); });
}

void ReportList::ShowPendingRows(PendingRows rows) {
    ApplyWrite(this, [this, rows = std::move(rows)] { model_.ShowPendingRows(rows); });
}

void ReportList::FinishPendingRows() {
    // Does not wait: pending rows are taken in only once their packing is done, so this can be
    // called again and again to poll.
    ApplyWrite(this, [this] { shown_->FinishPendingRows(false); });
}

void ReportList::SetDerivedColumn(int column, DerivedColumn derived) {
    ApplyWrite(this, [this, column, derived = std::move(derived)]() mutable {
        model_.SetDerivedColumn(column, std::move(derived));
    });
}

void ReportList::RedrawColumn(int column) {
    ApplyWrite(this, [this, column] { shown_->RedrawColumn(column); });
}

void ReportList::SortBy(int column, bool descending) {
    ApplyWrite(this, [this, column, descending] { shown_->SortBy(column, descending); });
}

int ReportList::SortColumn() const {
    return ApplyRead<int>(const_cast<ReportList*>(this), [this] { return shown_->SortColumn(); });
}

bool ReportList::SortDescending() const {
    return ApplyRead<bool>(const_cast<ReportList*>(this),
                           [this] { return shown_->SortDescending(); });
}

int ReportList::CurrentRow() const {
    return ApplyRead<int>(const_cast<ReportList*>(this), [this] {
        const QModelIndex current = currentIndex();
        return current.isValid() ? current.row() : -1;
    });
}

void ReportList::SetCurrentRow(int row) {
    ApplyWrite(this, [this, row] {
        // Pending rows are taken in first, so row is checked against the full list; a row out of
        // range leaves the current row as it is.
        shown_->FinishPendingRows(true);
        if (row < 0 || row >= shown_->rowCount()) {
            return;
        }
        // The row's first column is made current; with row selection the whole row is selected.
        setCurrentIndex(shown_->index(row, 0));
    });
}

void ReportList::SetVisible(bool visible) {
    ApplyWrite(this, [this, visible] { setVisible(visible); });
}

bool ReportList::IsVisible() const {
    return ApplyRead<bool>(const_cast<ReportList*>(this), [this] { return isVisible(); });
}

void ReportList::SetHeight(int height) {
    // Only the height changes; the width stays.
    ApplyWrite(this, [this, height] { resize(width(), height); });
}

void ReportList::OnCurrentChanged(const QModelIndex& current) {
    const int row = current.isValid() ? current.row() : -1;
    // A change within the same row, such as moving to another column, is not reported again.
    if (row == lastRow_) {
        return;
    }
    lastRow_ = row;
    // Losing the current row (-1) is noted but never reported.
    if (row >= 0) {
        Q_EMIT currentRowChanged(row);
    }
}

}  // namespace tamsor::toolkit
