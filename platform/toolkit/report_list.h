#pragma once
#include <QAbstractTableModel>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/toolkit/packed_rows.h"
#include "platform/toolkit/report_list_model.h"

namespace tamsor::toolkit {

// A column whose cells are not stored but drawn from another column's cell: what
// it shows changes without a write to every row (a measurement that arrives for
// many rows at once), and it sorts by a number rather than by its text.
struct DerivedColumn {
    int source = 0;                                      // the column its cells come from
    std::function<std::string(std::string_view)> text;   // what the cell shows
    std::function<std::int64_t(std::string_view)> rank;  // smaller sorts first
    // When given, used in place of `rank`: the ranks of many source texts in one
    // call, one per text, so that the lookups of a sort can overlap.
    std::function<std::vector<std::int64_t>(const std::vector<std::string_view>&)> ranks{};
};

// The rows of a report list, kept as UTF-8 and turned into QString only when
// drawn, packed (PackedRows).
class ReportModel : public ReportListModel {
    Q_OBJECT
public:
    using ReportListModel::ReportListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void AddColumn(const std::string& heading);
    int AppendRow();
    void WriteCell(int row, int column, const std::string& text);
    std::string ReadCell(int row, int column) const override;
    void DeleteAllRows() override;
    void ReplaceRows(std::vector<ReportRow> rows);
    void ShowRows(const std::vector<ReportRow>& rows, const std::vector<int>& order);
    // Takes rows packed elsewhere: one model reset, sorted as kept.
    void ShowPackedRows(PackedRows rows);
    // Rows still being packed elsewhere: the list is empty until they are
    // taken in (FinishPendingRows), so no old row can be picked meanwhile.
    void ShowPendingRows(PendingRows rows);
    // Takes pending rows in, sorted as kept, with one model reset: once they
    // are ready, or with `wait` after waiting for them.
    void FinishPendingRows(bool wait) override;

    void SetDerivedColumn(int column, DerivedColumn derived);
    // Draws the column again (its derived texts changed); rows keep their places.
    void RedrawColumn(int column) override;
    // Orders the rows by `column` (stable: equal rows keep their order), and
    // every later fill the same way; one model reset. -1 keeps the fill order.
    void SortBy(int column, bool descending) override;
    int SortColumn() const override { return sortColumn_; }
    bool SortDescending() const override { return sortDescending_; }

private:
    // The text a cell shows: its own, or its derived column's.
    std::string CellText(size_t row, size_t column) const;
    // Puts the rows in the order of the kept sort.
    void SortRows();

    std::vector<std::string> headings_;
    PackedRows rows_;
    // Valid while rows are pending; then rows_ is empty.
    PendingRows pending_;
    std::unordered_map<int, DerivedColumn> derived_;
    int sortColumn_ = -1;
    bool sortDescending_ = false;
};

// A report list: fixed-width columns (width 0 hides one), rows of text cells and a
// current row. `currentRowChanged` fires only when the current row really changes.
// Every setter and getter may be called from any thread.
//
// It shows its own model of packed text cells unless it is given another
// (UseModel): the calls about rows, cells, the sort and the current row then go
// to that model, and the calls that write text cells (AppendRow, WriteCell,
// ReplaceRows, ShowRows, ShowPackedRows, ShowPendingRows, SetDerivedColumn) still
// go to the list's own model, which is no longer shown.
class ReportList : public QTableView {
    Q_OBJECT
public:
    ReportList(QWidget* parent, const std::string& name, QRect geometry);

    // Shows `model` in place of the list's own; it must outlive the list or be
    // replaced first. Window thread.
    void UseModel(ReportListModel* model);
    // The width of a column of the shown model; 0 hides it. Window thread.
    void SetColumnWidth(int column, int width);

    void AddColumn(const std::string& heading, int width);
    // Appends an empty row and returns its index.
    int AppendRow();
    void WriteCell(int row, int column, const std::string& text);
    std::string ReadCell(int row, int column) const;
    int RowCount() const;
    void DeleteAllRows();
    // Replaces every row at once: one model reset, however many rows.
    void ReplaceRows(std::vector<ReportRow> rows);
    // Shows the rows of `rows` at the positions in `order`, in that order: a
    // filter over a fixed set of rows, one model reset per call. The rows are
    // shared with the caller and never changed.
    void ShowRows(std::shared_ptr<const std::vector<ReportRow>> rows, std::vector<int> order);
    // Shows rows packed on another thread (RowPacker) in place of the current
    // ones: one model reset, sorted as kept. The thread is waited for only
    // to hand them over.
    void ShowPackedRows(PackedRows rows);
    // Rows still being packed on another thread (ReportModel::ShowPendingRows):
    // the window thread goes on meanwhile and the list shows them once they are
    // taken in with FinishPendingRows. The getters and setters of rows and cells
    // wait for them, so a caller sees them as if they had been there at once.
    void ShowPendingRows(PendingRows rows);
    void FinishPendingRows();
    int CurrentRow() const;
    void SetCurrentRow(int row);
    void SetVisible(bool visible);
    bool IsVisible() const;
    void SetHeight(int height);
    // A derived column, its redraw and the kept sort (ReportModel). Window thread.
    void SetDerivedColumn(int column, DerivedColumn derived);
    void RedrawColumn(int column);
    void SortBy(int column, bool descending);
    int SortColumn() const;
    bool SortDescending() const;

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    void OnCurrentChanged(const QModelIndex& current);
    void ConnectShownModel();

    ReportModel model_;
    ReportListModel* shown_ = &model_;
    QMetaObject::Connection resetConnection_;
    int lastRow_ = -1;
};

}  // namespace tamsor::toolkit
