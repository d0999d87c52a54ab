// Fills and filters of a long line list: 100,000 lines collected and packed on
// the window thread would stall it for several frames. A worker takes the
// catalogue's lock (the window thread waits only for that, so the rows are the
// catalogue as it is at the call), collects and packs the rows of both lists,
// and hands them over; the lists stay empty meanwhile, so no old row can be
// picked, and a read of their rows waits for the new ones (ReportList). Rows of
// a fill or filter that a later one replaced are never shown.
#include <future>
#include <memory>
#include <mutex>

#include "lines/line_list_view.h"
#include "lines/line_rows.h"
#include "platform/system/freed_memory.h"
#include "platform/toolkit/packed_rows.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::lines {

namespace {

using PackedPromise = std::promise<std::shared_ptr<toolkit::PackedRows>>;

}  // namespace

bool LineListView::ListsOnWorker(LineList& list) const {
    size_t count = 0;
    WalkGroups(list, [&count](const LineGroup& group) { count += group.lines.size(); });
    return count > services_.linesListedInPlace;
}

void LineListView::ListOnWorker(LineList& list, std::optional<std::string> filter, bool provinces) {
    const std::uint64_t fill = fills_;
    const std::string mode = services_.values.lineMode;
    const auto columns = static_cast<size_t>(controls_.lineList->model()->columnCount());
    // A sort by a column of text is done here too; the latency column's figures
    // live on the window thread, which sorts by them when it takes the rows.
    const int sortColumn = controls_.lineList->SortColumn();
    const bool sortDescending = controls_.lineList->SortDescending();
    const bool sortsHere = sortColumn >= 0 && sortColumn != kColumnLatency;
    // Promises dropped unkept (a worker that never ran) end the waits as well.
    auto locked = std::make_shared<std::promise<void>>();
    auto lines = std::make_shared<PackedPromise>();
    auto groups = std::make_shared<PackedPromise>();
    std::future<void> lockTaken = locked->get_future();
    toolkit::PendingRows pendingLines = lines->get_future().share();
    toolkit::PendingRows pendingGroups = groups->get_future().share();
    Remember(services_.workers.Start([this, &list, filter = std::move(filter), mode, columns, fill,
                                      provinces, locked, lines, groups, sortColumn, sortDescending,
                                      sortsHere] {
        std::shared_ptr<toolkit::PackedRows> packed;
        {
            std::lock_guard guard(list.lock);
            locked->set_value();
            if (provinces) {
                toolkit::RowPacker packer(1, list.groups.size());
                for (const LineGroup& group : list.groups) {
                    packer.Add(LineRow{group.province});
                }
                groups->set_value(
                    std::make_shared<toolkit::PackedRows>(std::move(packer).Finish()));
            }
            toolkit::RowPacker packer(columns);
            LineRow row;
            VisitListedLinesLocked(list, filter, [&](const LineGroup&, const LineRecord& line) {
                FillLineRow(row, line, mode);
                packer.Add(row);
            });
            packed = std::make_shared<toolkit::PackedRows>(std::move(packer).Finish());
        }
        // The packed rows hold their own texts: the lock is not needed to sort them.
        if (sortsHere) {
            packed->SortByText(static_cast<size_t>(sortColumn), sortDescending);
        }
        lines->set_value(std::move(packed));
        // Dropped with the view.
        toolkit::PostToWindowThread(&connections_, [this, fill] { TakeListedRows(fill); });
    }));
    lockTaken.wait();
    controls_.lineList->ShowPendingRows(std::move(pendingLines));
    if (provinces) {
        controls_.provinceList->ShowPendingRows(std::move(pendingGroups));
    }
}

void LineListView::TakeListedRows(std::uint64_t fill) {
    if (fill != fills_) {
        return;  // a later fill or filter replaced these rows
    }
    controls_.lineList->FinishPendingRows();
    controls_.provinceList->FinishPendingRows();
    // The old rows' memory is free now.
    platform::ReturnFreedMemory();
}

}  // namespace tamsor::lines
