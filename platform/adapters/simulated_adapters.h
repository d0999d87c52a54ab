#pragma once
#include <map>
#include <mutex>
#include <set>

#include "platform/adapters/adapters.h"

namespace tamsor::platform {

// A list of adapters held in memory. Every switch is recorded, even one that
// fails; only a listed adapter that is not refused changes.
class SimulatedAdapters : public Adapters {
public:
    SimulatedAdapters();

    void SetAdapters(std::vector<AdapterInfo> adapters);
    // The back end refuses to switch this adapter, as a system without the right does.
    void SetRefused(const std::string& friendlyName);
    // The back end cannot be asked at all, as when its service is gone.
    void SetReachable(bool reachable);
    bool IsEnabled(const std::string& friendlyName) const;
    std::vector<std::pair<std::string, bool>> Commands() const;

    std::vector<AdapterInfo> List() override;
    bool SetEnabled(const std::string& friendlyName, bool enabled) override;
    AdapterLink LinkOf(const std::string& friendlyName) override;

private:
    bool IsListed(const std::string& friendlyName) const;

    mutable std::mutex mutex_;
    std::vector<AdapterInfo> adapters_;
    std::map<std::string, bool> enabled_;
    std::set<std::string> refused_;
    bool reachable_ = true;
    std::vector<std::pair<std::string, bool>> commands_;
};

}  // namespace tamsor::platform
