// The IP history and the new-IP check wired to the main window.
#include "app/main_window_parts.h"
#include "lines/line_records.h"

namespace tamsor::app {

namespace {

// The first line with this host, in the dynamic catalogue and then the static
// one; empty for a host no catalogue lists (the default server).
supervision::NewIpCheck::Place PlaceOfHost(lines::Catalogues& catalogues, const std::string& host) {
    supervision::NewIpCheck::Place place;
    for (lines::LineList* list : {&catalogues.DynamicLines, &catalogues.StaticLines}) {
        bool found = false;
        lines::WalkLines(*list, [&](const lines::LineGroup&, const lines::LineRecord& line) {
            if (!found && !host.empty() && line.domain == host) {
                place = {line.province, line.city};
                found = true;
            }
        });
        if (found) {
            break;
        }
    }
    return place;
}

}  // namespace

supervision::NewIpCheck::Controls MainWindow::Parts::NewIpControls(MainWindow& window) {
    return {window.ensureNewIpBox.box,
            window.ensureNewIpBox.label,
            [&window](bool ticked) { window.ensureNewIpBox.Set(ticked); },
            window.透明标签_连接状态,
            window.透明标签_当前IP,
            window.透明标签_归属地};
}

supervision::NewIpCheck::Services MainWindow::Parts::NewIpServices(
    Process& process, vpn::ConnectionPanel& connection) {
    return {connection, process.ipHistory, [&process] { return SettingsOf(process); },
            [] { return history::UnixNow(); },
            [&process](const std::string& host) { return PlaceOfHost(process.catalogues, host); }};
}

}  // namespace tamsor::app
