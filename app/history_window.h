#pragma once
// The IP history window: every address shown so far, newest first, narrowed by
// the search box as the user types, and exported as a CSV file.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/history_entry.h"
#include "history/history_rows.h"
#include "history/ip_history_store.h"
#include "platform/toolkit/edit_box.h"
#include "platform/toolkit/report_list.h"
#include "platform/toolkit/transparent_label.h"
#include "platform/toolkit/window.h"

namespace tamsor::app {

class HistoryWindow : public toolkit::Window {
    Q_OBJECT
public:
    static constexpr QSize kSize{720, 480};

    struct Hooks {
        // Asks where to save the export, starting at `suggested`; empty when the
        // user cancels. Unset: the toolkit's save dialog.
        std::function<std::string(const std::string& suggested)> chooseExportFile;
    };

    HistoryWindow(history::IpHistoryStore& store, Hooks hooks = {});

    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // Reads the history again and lists it under the current search.
    void Refresh();
    // Lists the entries that match the search box; per keystroke.
    void ApplySearch();
    // Asks for a file and writes the listed rows to it.
    void ExportListed();

    toolkit::TransparentLabel* 透明标签_窗口标题;
    toolkit::TransparentLabel* 透明标签_关闭;
    toolkit::EditBox* 编辑框_搜索;
    toolkit::TransparentLabel* 透明标签_记录数;
    toolkit::TransparentLabel* 透明标签_导出;
    toolkit::ReportList* 超级列表框_IP记录;

private:
    void StyleControls();
    std::string AskExportFile(const std::string& suggested);

    history::IpHistoryStore& store_;
    Hooks hooks_;
    std::vector<history::HistoryEntry> entries_;                   // newest first
    std::shared_ptr<const std::vector<toolkit::ReportRow>> rows_;  // their texts
    std::unique_ptr<history::HistorySearch> search_;
    std::vector<int> listed_;  // positions in entries_ of the listed rows
};

}  // namespace tamsor::app
