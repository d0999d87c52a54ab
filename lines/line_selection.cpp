// The choice of a line: the line list's current row becomes the line the next
// connect dials. A static line is bound to the account first and is taken only
// when the service accepts.
#include "lines/line_list_view.h"
#include "lines/line_rows.h"
#include "lines/line_view_texts.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::lines {

void LineListView::ChooseLine() {
    if (!toolkit::IsWindowThread()) {
        toolkit::CallOnWindowThread([this] { ChooseLine(); });
        return;
    }
    const int row = controls_.lineList->CurrentRow();
    if (row < 0) {
        return;
    }
    const toolkit::ReportList& list = *controls_.lineList;
    Choose({list.ReadCell(row, kColumnProvince) + list.ReadCell(row, kColumnCity),
            list.ReadCell(row, kColumnServer), list.ReadCell(row, kColumnStaticIp)});
}

bool LineListView::Choose(const LineChoice& choice) {
    LineViewValues& values = services_.values;
    // The row's host and address stand as the choice only while the window shows
    // that line as chosen: a choice that is not taken puts the previous one back,
    // so a connect never dials a line the labels do not name.
    const std::string previousServer = values.chosenServer;
    const std::string previousStaticIp = values.chosenStaticIp;
    values.chosenServer = choice.server;
    values.chosenStaticIp = choice.staticIp;

    if (values.lineMode == kStaticMode) {
        // Runs on the window thread and holds the window until the service answers.
        if (services_.bindStaticIp(values.chosenStaticIp)) {
            ShowChosenLine(choice.lineName, values.chosenServer);
            controls_.connectionStatus->SetText(kStaticIpBoundText);
            services_.setProtocol(kStaticLineProtocol);
            TellChosen();
            return true;
        }
        controls_.connectionStatus->SetText(kStaticIpRefusedText);
    } else if (values.lineMode == kDynamicMode) {
        ShowChosenLine(choice.lineName, values.chosenServer);
        TellChosen();
        return true;
    }
    values.chosenServer = previousServer;
    values.chosenStaticIp = previousStaticIp;
    return false;
}

void LineListView::TellChosen() {
    if (chosen_) {
        chosen_();
    }
}

void LineListView::ShowChosenLine(const std::string& lineName, const std::string& server) {
    controls_.chosenLine->SetText(lineName);
    controls_.currentLine->SetText(lineName);
    service::Settings settings = services_.settings();
    settings.Write(service::kServer, server);
    settings.Write(service::kServerName, lineName);
}

}  // namespace tamsor::lines
