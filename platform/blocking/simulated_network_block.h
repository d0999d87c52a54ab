#pragma once
// A block held in memory, for tests and simulated runs: it holds only while a
// tunnel is said to be up, as the real one needs a tunnel to find its server.
#include <mutex>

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

    bool Available() override;
    BlockResult Hold() override;
    BlockResult Lift() override;
    BlockState State() override;

private:
    mutable std::mutex mutex_;
    bool available_ = true;
    bool tunnelUp_ = false;
    bool held_ = false;
    int holds_ = 0;
    std::string failure_;
};

}  // namespace tamsor::platform
