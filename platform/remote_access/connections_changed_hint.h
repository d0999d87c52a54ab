#pragma once
// The function a back end calls when its connections may have changed (see
// RemoteAccess::SetConnectionsChanged): set from one thread, called from another.
// The call holds the lock, so that once Set returns the function it replaced is
// no longer running or called.
#include <functional>
#include <mutex>

namespace tamsor::platform {

class ConnectionsChangedHint {
public:
    void Set(std::function<void()> changed) {
        std::lock_guard lock(mutex_);
        changed_ = std::move(changed);
    }
    void Tell() {
        std::lock_guard lock(mutex_);
        if (changed_) {
            changed_();
        }
    }

private:
    std::mutex mutex_;
    std::function<void()> changed_;
};

}  // namespace tamsor::platform
