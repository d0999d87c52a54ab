#pragma once
// What a report list asks of the model it shows: the texts of its cells by row
// and column, the kept sort, and rows that may still be on their way from
// another thread. The list's own model keeps packed text cells (ReportModel); a
// caller with typed records of its own shows them through a model of its own.
#include <QAbstractTableModel>
#include <string>

namespace tamsor::toolkit {

// No signals or slots of its own: no meta-object either.
class ReportListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The text a cell shows; empty outside the rows and columns.
    virtual std::string ReadCell(int row, int column) const = 0;
    virtual void DeleteAllRows() = 0;
    // Takes rows still on their way in: once they are ready, or with `wait`
    // after waiting for them. Nothing when none are on their way.
    virtual void FinishPendingRows(bool wait) = 0;
    // Orders the rows by `column` (stable), and every later fill the same way;
    // -1 keeps the fill order.
    virtual void SortBy(int column, bool descending) = 0;
    virtual int SortColumn() const = 0;
    virtual bool SortDescending() const = 0;
    // Draws the column again (what its cells show changed); rows keep their places.
    virtual void RedrawColumn(int column) = 0;
};

}  // namespace tamsor::toolkit
