#include "platform/adapters/simulated_adapters.h"

namespace tamsor::platform {

SimulatedAdapters::SimulatedAdapters() : adapters_{{"eth0", "以太网"}, {"wlan0", "WLAN"}} {}

void SimulatedAdapters::SetAdapters(std::vector<AdapterInfo> adapters) {
    std::lock_guard lock(mutex_);
    adapters_ = std::move(adapters);
}

bool SimulatedAdapters::IsEnabled(const std::string& friendlyName) const {
    std::lock_guard lock(mutex_);
    const auto found = enabled_.find(friendlyName);
    return found == enabled_.end() || found->second;
}

std::vector<std::pair<std::string, bool>> SimulatedAdapters::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<AdapterInfo> SimulatedAdapters::List() {
    std::lock_guard lock(mutex_);
    return adapters_;
}

bool SimulatedAdapters::SetEnabled(const std::string& friendlyName, bool enabled) {
    std::lock_guard lock(mutex_);
    commands_.emplace_back(friendlyName, enabled);
    enabled_[friendlyName] = enabled;
    return true;
}

}  // namespace tamsor::platform
