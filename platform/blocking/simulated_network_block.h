#pragma once
// A block held in memory, for tests and simulated runs: it holds only while a
// tunnel is said to be up, as the real one needs a tunnel to find its server.
#include <mutex>
#include <vector>

#include "platform/blocking/network_block.h"

namespace tamsor::platform {

class SimulatedNetworkBlock : public NetworkBlock {
public:
    void SetAvailable(bool available);
    void SetTunnelUp(bool up);
    // Every Hold and Lift fails with this reason while it is not empty.
    void SetFailure(std::string why);
    // Stands for a block left in place by an earlier run.
    void SetHeld(bool held);
    int Holds() const;
    // Another program lifts the block: it is gone, and those listening hear of it.
    void LiftFromOutside();
    // The gateways dials were prepared for, in order.
    std::vector<std::string> DialedGateways() const;

    bool Available() override;
    BlockResult Hold() override;
    BlockResult Lift() override;
    BlockState State() override;
    std::string BeforeDial(const std::string& gateway) override;
    void SetChanged(std::function<void()> changed) override;

private:
    mutable std::mutex mutex_;
    bool available_ = true;
    bool tunnelUp_ = false;
    bool held_ = false;
    int holds_ = 0;
    std::string failure_;
    std::vector<std::string> dialedGateways_;
    std::function<void()> changed_;
};

}  // namespace tamsor::platform
