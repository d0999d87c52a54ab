#pragma once
#include <map>
#include <mutex>

#include "platform/adapters/adapters.h"

namespace tamsor::platform {

// A list of adapters held in memory.
class SimulatedAdapters : public Adapters {
public:
    SimulatedAdapters();

    void SetAdapters(std::vector<AdapterInfo> adapters);
    bool IsEnabled(const std::string& friendlyName) const;
    std::vector<std::pair<std::string, bool>> Commands() const;

    std::vector<AdapterInfo> List() override;
    bool SetEnabled(const std::string& friendlyName, bool enabled) override;

private:
    mutable std::mutex mutex_;
    std::vector<AdapterInfo> adapters_;
    std::map<std::string, bool> enabled_;
    std::vector<std::pair<std::string, bool>> commands_;
};

}  // namespace tamsor::platform
