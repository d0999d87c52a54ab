/*
 * Runs the Python agent script as a child, with the bus address, process id, hold in seconds and
 * answer as arguments. Its standard output goes to an "events" file and its error output to an
 * "errors" file in a temporary directory, so no pipe needs reading by the caller's event loop.
 * Start polls the events file until "registered" appears; Events rereads the whole file on every
 * call, and OpenPrompts counts from it.
 */
#include "tests/support/polkit_prompt_agent.h"

#include <QFile>
#include <algorithm>

#include "tests/support/child_process.h"
#include "tests/support/wait.h"

namespace tamsor::testing {

PolkitPromptAgent::PolkitPromptAgent(std::string busAddress, qint64 pid,
                                     std::chrono::milliseconds hold, Answer answer)
    : busAddress_(std::move(busAddress)), pid_(pid), hold_(hold), answer_(answer) {}

PolkitPromptAgent::~PolkitPromptAgent() {
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel();  // end of input ends the agent
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

bool PolkitPromptAgent::Start(std::string& error) {
    if (!dir_.isValid()) {
        error = "no temporary directory";
        return false;
    }
    process_.setStandardOutputFile(dir_.filePath(QStringLiteral("events")));
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("errors")));
    EndWithThisProgram(process_, SIGTERM);
    // The hold goes as seconds with three decimals: 1500 ms becomes "1.500".
    process_.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(TAMSOR_SOURCE_DIR "/tests/support/networkmanager/polkit_prompt_agent.py"),
         QString::fromStdString(busAddress_), QString::number(pid_),
         QString::number(static_cast<double>(hold_.count()) / 1000.0, 'f', 3),
         answer_ == Answer::Allow ? QStringLiteral("allow") : QStringLiteral("deny")});
    // An exited agent also ends the wait, so a crash does not sit out the full 20 s; the check
    // below tells the two apart.
    const bool registered = WaitUntil([this] {
        const std::vector<std::string> events = Events();
        return process_.state() == QProcess::NotRunning ||
               std::find(events.begin(), events.end(), "registered") != events.end();
    });
    if (!registered || process_.state() == QProcess::NotRunning) {
        QFile errors(dir_.filePath(QStringLiteral("errors")));
        // The agent's error output follows, or nothing when that file cannot be read.
        error = "the polkit agent did not register: " +
                (errors.open(QIODevice::ReadOnly) ? errors.readAll().toStdString() : "");
        return false;
    }
    return true;
}

std::vector<std::string> PolkitPromptAgent::Events() const {
    std::vector<std::string> events;
    QFile file(dir_.filePath(QStringLiteral("events")));
    if (!file.open(QIODevice::ReadOnly)) {
        return events;
    }
    // Only whole lines: the agent may be writing the next one.
    const QByteArray text = file.readAll();
    // "a\nb" keeps only "a\n", which splits into "a" and an empty piece that is skipped; text with
    // no newline keeps nothing.
    for (const QByteArray& line : text.left(text.lastIndexOf('\n') + 1).split('\n')) {
        if (!line.isEmpty()) {
            events.push_back(line.toStdString());
        }
    }
    return events;
}

// Each "prompt" line adds one and each "answered" line takes one away; "registered" and other
// lines do not count.
int PolkitPromptAgent::OpenPrompts() const {
    int open = 0;
    for (const std::string& event : Events()) {
        if (event.starts_with("prompt ")) {
            ++open;
        } else if (event.starts_with("answered ")) {
            --open;
        }
    }
    return open;
}

}  // namespace tamsor::testing
