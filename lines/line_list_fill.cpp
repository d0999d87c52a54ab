// Fills and filters of a long line list. The window thread waits only while a
// worker, holding the catalogue's lock, counts the rows listed (and collects the
// provinces on a refill): the list has its rows and the drop-down its provinces
// at once, as after an in-place fill. The worker then packs the rows' texts,
// still under the same lock, so they are the catalogue as counted; the list
// draws them empty until it takes them in, and a read of a cell waits for them.
// 100,000 lines packed on the window thread would stall it for several frames.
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

// What the window thread waits for: the count, and the provinces of a refill.
struct Counted {
    size_t rows = 0;
    std::optional<std::vector<LineRow>> provinces;
};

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
    // Promises dropped unkept (a worker that never ran) end the waits as well.
    auto counted = std::make_shared<std::promise<Counted>>();
    auto packed = std::make_shared<std::promise<std::shared_ptr<toolkit::PackedRows>>>();
    std::future<Counted> count = counted->get_future();
    toolkit::PendingRows pending = packed->get_future().share();
    Remember(services_.workers.Start([this, &list, filter = std::move(filter), mode, columns, fill,
                                      provinces, counted, packed] {
        {
            std::lock_guard guard(list.lock);
            // The records stay put while the lock is held.
            std::vector<const LineRecord*> listed;
            VisitListedLinesLocked(
                list, filter,
                [&listed](const LineGroup&, const LineRecord& line) { listed.push_back(&line); });
            Counted result{listed.size(), std::nullopt};
            if (provinces) {
                result.provinces.emplace();
                for (const LineGroup& group : list.groups) {
                    result.provinces->push_back(LineRow{group.province});
                }
            }
            counted->set_value(std::move(result));
            toolkit::RowPacker packer(columns, listed.size());
            LineRow row;
            for (const LineRecord* line : listed) {
                FillLineRow(row, *line, mode);
                packer.Add(row);
            }
            packed->set_value(std::make_shared<toolkit::PackedRows>(std::move(packer).Finish()));
        }
        // Dropped with the view.
        toolkit::PostToWindowThread(&connections_, [this, fill] { TakeListedRows(fill); });
    }));
    Counted result = count.get();
    controls_.lineList->ShowPendingRows(result.rows, std::move(pending));
    if (result.provinces) {
        controls_.provinceList->ReplaceRows(std::move(*result.provinces));
    }
}

void LineListView::TakeListedRows(std::uint64_t fill) {
    if (fill != fills_) {
        return;  // a later fill or filter replaced these rows
    }
    controls_.lineList->FinishPendingRows();
    // The old rows' memory is free now.
    platform::ReturnFreedMemory();
}

}  // namespace tamsor::lines
