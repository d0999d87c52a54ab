#pragma once
// Notifications for tests: kept in the order shown, nothing reaches a desktop.
#include <mutex>
#include <vector>

#include "platform/notifications/notifications.h"

namespace tamsor::platform {

class SimulatedNotifications : public Notifications {
public:
    struct Shown {
        std::string title;
        std::string body;
        bool operator==(const Shown&) const = default;
    };

    void Show(const std::string& title, const std::string& body) override {
        std::lock_guard lock(mutex_);
        shown_.push_back({title, body});
    }
    std::vector<Shown> All() {
        std::lock_guard lock(mutex_);
        return shown_;
    }

private:
    std::mutex mutex_;
    std::vector<Shown> shown_;
};

}  // namespace tamsor::platform
