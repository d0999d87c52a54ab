// The lines as scripts read them, and the connect to the fastest of them: the
// line is chosen as a click on its row chooses it, then dialled as Connect dials.
#include "app/script_control.h"
#include "app/windows.h"
#include "lines/line_list_view.h"
#include "lines/line_rows.h"

namespace tamsor::app {

namespace {

using platform::ClientAction;
using platform::ClientLine;
using platform::ClientRefusal;

ClientLine ClientLineOf(const lines::ListedLine& line) {
    ClientLine client{line.province, line.city, line.isp, lines::StatusWord(line.status),
                      line.host};
    if (line.latency) {
        client.port = line.latency->port;
        client.measured = true;
        client.answered = line.latency->answered;
        client.latencyMicroseconds = line.latency->time.count();
    }
    return client;
}

}  // namespace

std::variant<std::vector<ClientLine>, ClientRefusal> ScriptControl::Lines() {
    if (!SignedIn()) {
        return ClientRefusal::NotSignedIn;
    }
    const std::vector<lines::ListedLine> listed = windows_.Main().LineView().ListedLines();
    std::vector<ClientLine> clientLines;
    clientLines.reserve(listed.size());
    for (const lines::ListedLine& line : listed) {
        clientLines.push_back(ClientLineOf(line));
    }
    return clientLines;
}

std::variant<ClientLine, ClientRefusal> ScriptControl::ConnectFastest(const std::string& province) {
    if (const std::optional<ClientRefusal> refusal = RefusalOf(ClientAction::Connect)) {
        return *refusal;
    }
    lines::LineListView& view = windows_.Main().LineView();
    const std::optional<lines::ListedLine> fastest = lines::FastestLine(
        view.ListedLines(province.empty() ? std::nullopt : std::optional<std::string>(province)));
    if (!fastest) {
        if (view.MeasuresLatency()) {
            // As after a catalogue load: a round unless one started within the
            // interval, so a script that asks again and again probes no more often.
            view.StartLatencyRound(false);
        } else if (!view.HasLatencies()) {
            return ClientRefusal::NotMeasured;
        }
        return ClientRefusal::NoAnswer;
    }
    // A static line is bound first, and the window waits for the service, as
    // a click on the row makes it wait.
    if (!view.ChooseListedLine(*fastest)) {
        return ClientRefusal::BindRefused;
    }
    Queue(ClientAction::Connect);
    return ClientLineOf(*fastest);
}

}  // namespace tamsor::app
