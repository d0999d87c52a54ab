#pragma once
// An IP history that cannot be kept in its file is not lost in silence. The
// store logs every fault (category "tamsor.history") and keeps the rows in
// memory until the file takes them; the first fault of a run is told to the
// user, in a message over the window, with the file and what happened to it.
#include <QObject>
#include <atomic>
#include <string>

#include "history/history_fault.h"
#include "platform/system/system_services.h"

namespace tamsor::app {

// The message's text for `fault` (its title is the settings notice's).
std::string HistoryFailureText(const history::HistoryFault& fault);

class HistoryFailureNotice {
public:
    // Made on the window thread, where the message is shown.
    explicit HistoryFailureNotice(platform::MessageBoxes& boxes);
    HistoryFailureNotice(const HistoryFailureNotice&) = delete;
    HistoryFailureNotice& operator=(const HistoryFailureNotice&) = delete;

    // From any thread (the store's worker). Returns at once: the message is
    // shown from the window thread's queue, so the store's writes never wait
    // for the user to close it.
    void Report(const history::HistoryFault& fault);

private:
    platform::MessageBoxes& boxes_;
    std::atomic<bool> told_{false};
    // Carries the message to the window thread; a message still queued when
    // the notice goes is dropped.
    QObject windowThread_;
};

}  // namespace tamsor::app
