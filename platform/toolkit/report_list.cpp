#include "platform/toolkit/report_list.h"

#include <QHeaderView>

#include "platform/toolkit/text.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

int ReportModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return static_cast<int>(shared_ ? order_.size() : rows_.size());
}

const ReportRow* ReportModel::RowAt(int row) const {
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    if (!shared_) {
        return &rows_[static_cast<size_t>(row)];
    }
    const int at = order_[static_cast<size_t>(row)];
    return at >= 0 && static_cast<size_t>(at) < shared_->size()
               ? &(*shared_)[static_cast<size_t>(at)]
               : nullptr;
}

void ReportModel::Detach() {
    if (!shared_) {
        return;
    }
    std::vector<ReportRow> own;
    own.reserve(order_.size());
    for (size_t i = 0; i < order_.size(); ++i) {
        const ReportRow* row = RowAt(static_cast<int>(i));
        own.push_back(row != nullptr ? *row : ReportRow(headings_.size()));
    }
    shared_.reset();
    order_.clear();
    rows_ = std::move(own);
}

void ReportModel::ShowRows(std::shared_ptr<const std::vector<ReportRow>> rows,
                           std::vector<int> order) {
    beginResetModel();
    rows_.clear();
    shared_ = std::move(rows);
    order_ = std::move(order);
    endResetModel();
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    const ReportRow* row = RowAt(index.row());
    const auto column = static_cast<size_t>(index.column());
    return row != nullptr && column < row->size() ? ToQt((*row)[column]) : QString();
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
    Detach();
    const int row = static_cast<int>(rows_.size());
    beginInsertRows({}, row, row);
    rows_.emplace_back(headings_.size());
    endInsertRows();
    return row;
}

void ReportModel::WriteCell(int row, int column, const std::string& text) {
    if (row < 0 || row >= rowCount() || column < 0 ||
        column >= static_cast<int>(headings_.size())) {
        return;
    }
    Detach();
    ReportRow& cells = rows_[static_cast<size_t>(row)];
    if (cells.size() < headings_.size()) {
        cells.resize(headings_.size());
    }
    cells[static_cast<size_t>(column)] = text;
    const QModelIndex changed = index(row, column);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

std::string ReportModel::ReadCell(int row, int column) const {
    const ReportRow* cells = RowAt(row);
    if (cells == nullptr || column < 0) {
        return {};
    }
    return static_cast<size_t>(column) < cells->size() ? (*cells)[static_cast<size_t>(column)]
                                                       : std::string();
}

void ReportModel::DeleteAllRows() {
    beginResetModel();
    shared_.reset();
    order_.clear();
    rows_.clear();
    endResetModel();
}

void ReportModel::ReplaceRows(std::vector<ReportRow> rows) {
    beginResetModel();
    shared_.reset();
    order_.clear();
    rows_ = std::move(rows);
    endResetModel();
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
    ApplyWrite(this, [this, rows = std::move(rows), order = std::move(order)]() mutable {
        model_.ShowRows(std::move(rows), std::move(order));
    });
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
