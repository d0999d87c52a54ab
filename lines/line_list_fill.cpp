// Fills and filters of a long line list: 100,000 lines collected and sorted on
// the window thread would stall it for several frames. A worker takes the
// catalogue's lock (the window thread waits only for that, so the rows are the
// catalogue as it is at the call), collects the places of the listed lines,
// sorts them as the list's sort is kept, packs the drop-down's rows, and hands
// them over; the lists stay empty meanwhile, so no old row can be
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
using PlacesPromise = std::promise<std::shared_ptr<SortedPlaces>>;

}  // namespace

bool LineListView::ListsOnWorker(LineList& list) const {
    size_t count = 0;
    WalkGroups(list, [&count](const LineGroup& group) { count += group.lines.size(); });
    return count > services_.linesListedInPlace;
}

void LineListView::ListOnWorker(LineList& list, std::optional<std::string> filter, bool provinces) {
    const std::uint64_t fill = fills_;
    const std::string mode = services_.values.lineMode;
    // The kept sort is done here too, by latency as well: the ranks are read
    // under their own mutex, so the window thread only takes the rows in.
    const int sortColumn = controls_.lineList->SortColumn();
    const bool sortDescending = controls_.lineList->SortDescending();
    const bool sortsHere = sortColumn >= 0 && (mode == kDynamicMode || mode == kStaticMode);
    // Promises dropped unkept (a worker that never ran) end the waits as well.
    auto locked = std::make_shared<std::promise<void>>();
    auto lines = std::make_shared<PlacesPromise>();
    auto groups = std::make_shared<PackedPromise>();
    std::future<void> lockTaken = locked->get_future();
    PendingPlaces pendingLines = lines->get_future().share();
    toolkit::PendingRows pendingGroups = groups->get_future().share();
    Remember(
        services_.workers.Start([this, &list, filter = std::move(filter), fill, provinces, locked,
                                 lines, groups, sortColumn, sortDescending, sortsHere] {
            auto sorted = std::make_shared<SortedPlaces>();
            {
                std::shared_lock guard(list.lock);
                locked->set_value();
                if (provinces) {
                    toolkit::RowPacker packer(1, list.groups.size());
                    for (const LineGroup& group : list.groups) {
                        packer.Add(LineRow{group.province});
                    }
                    groups->set_value(
                        std::make_shared<toolkit::PackedRows>(std::move(packer).Finish()));
                }
                sorted->places = ListedPlacesLocked(list, filter);
                // The sort views the records' texts: it runs under the same lock.
                if (sortsHere) {
                    SortLinePlaces(list, sorted->places, sortColumn, sortDescending,
                                   [this](const std::vector<std::string_view>& hosts) {
                                       return LatencyRanksOf(hosts);
                                   });
                    sorted->sortColumn = sortColumn;
                    sorted->descending = sortDescending;
                }
            }
            lines->set_value(std::move(sorted));
            // Dropped with the view.
            toolkit::PostToWindowThread(&connections_, [this, fill] { TakeListedRows(fill); });
        }));
    lockTaken.wait();
    lineModel_->ShowPendingPlaces(list, mode, std::move(pendingLines));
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
