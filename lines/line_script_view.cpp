// The line list as scripts use it: the current catalogue's lines with their
// figures, and the choice of one of them as a click on its row makes it.
#include "lines/line_list_view.h"
#include "lines/line_rows.h"

namespace tamsor::lines {

std::vector<ListedLine> LineListView::ListedLines(std::optional<std::string> filter) {
    const std::string& mode = services_.values.lineMode;
    if (mode != kDynamicMode && mode != kStaticMode) {
        return {};
    }
    return CollectListedLines(ListForFilter(services_.catalogues, mode), mode, filter, latencies_);
}

bool LineListView::ChooseListedLine(const ListedLine& line) {
    return Choose({line.province + line.city, line.host, line.staticIp});
}

}  // namespace tamsor::lines
