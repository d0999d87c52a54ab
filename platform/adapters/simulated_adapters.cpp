#include "platform/adapters/simulated_adapters.h"

#include <algorithm>

namespace tamsor::platform {

SimulatedAdapters::SimulatedAdapters() : adapters_{{"eth0", "以太网"}, {"wlan0", "WLAN"}} {}

void SimulatedAdapters::SetAdapters(std::vector<AdapterInfo> adapters) {
    std::lock_guard lock(mutex_);
    adapters_ = std::move(adapters);
}

void SimulatedAdapters::SetRefused(const std::string& friendlyName) {
    std::lock_guard lock(mutex_);
    refused_.insert(friendlyName);
}

void SimulatedAdapters::SetReachable(bool reachable) {
    std::lock_guard lock(mutex_);
    reachable_ = reachable;
}

bool SimulatedAdapters::IsEnabled(const std::string& friendlyName) const {
    std::lock_guard lock(mutex_);
    const auto found = enabled_.find(friendlyName);
    // A name missing from the map counts as enabled, so "eth0" is on before any switch.
    return found == enabled_.end() || found->second;
}

std::vector<std::pair<std::string, bool>> SimulatedAdapters::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<AdapterInfo> SimulatedAdapters::List() {
    std::lock_guard lock(mutex_);
    return reachable_ ? adapters_ : std::vector<AdapterInfo>{};
}

// Takes no lock: callers already hold mutex_, and std::mutex is not recursive, so locking here
// would deadlock.
bool SimulatedAdapters::IsListed(const std::string& friendlyName) const {
    return std::any_of(adapters_.begin(), adapters_.end(), [&](const AdapterInfo& adapter) {
        return adapter.friendlyName == friendlyName;
    });
}

bool SimulatedAdapters::SetEnabled(const std::string& friendlyName, bool enabled) {
    std::lock_guard lock(mutex_);
    // Logged before the checks, so Commands also shows switches that failed.
    commands_.emplace_back(friendlyName, enabled);
    if (!reachable_ || !IsListed(friendlyName) || refused_.count(friendlyName) != 0) {
        return false;
    }
    enabled_[friendlyName] = enabled;
    return true;
}

AdapterLink SimulatedAdapters::LinkOf(const std::string& friendlyName) {
    std::lock_guard lock(mutex_);
    if (!reachable_) {
        return AdapterLink::Unknown;
    }
    if (!IsListed(friendlyName)) {
        return AdapterLink::Absent;
    }
    const auto found = enabled_.find(friendlyName);
    // Same default as IsEnabled: a listed adapter never switched is Up.
    return found == enabled_.end() || found->second ? AdapterLink::Up : AdapterLink::Down;
}

}  // namespace tamsor::platform
