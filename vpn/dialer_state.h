#pragma once
// What the dialer keeps between calls, process-wide.
#include <mutex>
#include <string>

#include "platform/remote_access/remote_access.h"

namespace tamsor::vpn {

inline constexpr const char* kEntryName = "Tamsor";
inline constexpr size_t kConnectionRoom = 10;

struct DialerState {
    std::string lastEntryName;
    std::string phonebookPath;
    std::string phonebookResetFor;
    platform::ConnectionHandle dialHandle = 0;

    // The latest progress text: written on a thread of the dialer service, read by
    // the waiting dial on the window thread.
    void SetDialStatus(std::string text) {
        std::lock_guard lock(statusMutex_);
        dialStatus_ = std::move(text);
    }
    std::string DialStatus() const {
        std::lock_guard lock(statusMutex_);
        return dialStatus_;
    }

private:
    mutable std::mutex statusMutex_;
    std::string dialStatus_;
};

}  // namespace tamsor::vpn
