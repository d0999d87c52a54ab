#pragma once
#include <QAbstractTableModel>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

namespace tamsor::toolkit {

using ReportRow = std::vector<std::string>;

// The rows of a report list, kept as UTF-8 and turned into QString only when drawn.
class ReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void AddColumn(const std::string& heading);
    int AppendRow();
    void WriteCell(int row, int column, const std::string& text);
    std::string ReadCell(int row, int column) const;
    void DeleteAllRows();
    void ReplaceRows(std::vector<ReportRow> rows);
    void ShowRows(std::shared_ptr<const std::vector<ReportRow>> rows, std::vector<int> order);

private:
    const ReportRow* RowAt(int row) const;
    // Turns shown shared rows into rows of its own before a change.
    void Detach();

    std::vector<std::string> headings_;
    std::vector<ReportRow> rows_;
    // While set, the rows shown are (*shared_)[order_[i]] instead of rows_.
    std::shared_ptr<const std::vector<ReportRow>> shared_;
    std::vector<int> order_;
};

// A report list: fixed-width columns (width 0 hides one), rows of text cells and a
// current row. `currentRowChanged` fires only when the current row really changes.
// Every setter and getter may be called from any thread.
class ReportList : public QTableView {
    Q_OBJECT
public:
    ReportList(QWidget* parent, const std::string& name, QRect geometry);

    void AddColumn(const std::string& heading, int width);
    // Appends an empty row and returns its index.
    int AppendRow();
    void WriteCell(int row, int column, const std::string& text);
    std::string ReadCell(int row, int column) const;
    int RowCount() const;
    void DeleteAllRows();
    // Replaces every row at once: one model reset, however many rows.
    void ReplaceRows(std::vector<ReportRow> rows);
    // Shows the rows of `rows` at the positions in `order`, in that order, without
    // copying them: a filter over a fixed set of rows, one model reset per call.
    // The rows are shared, never changed; a later write copies the shown ones.
    void ShowRows(std::shared_ptr<const std::vector<ReportRow>> rows, std::vector<int> order);
    int CurrentRow() const;
    void SetCurrentRow(int row);
    void SetVisible(bool visible);
    bool IsVisible() const;
    void SetHeight(int height);

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    void OnCurrentChanged(const QModelIndex& current);

    ReportModel model_;
    int lastRow_ = -1;
};

}  // namespace tamsor::toolkit
