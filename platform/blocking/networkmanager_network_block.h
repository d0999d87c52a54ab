#pragma once
// The block as NetworkManager holds it, over the system D-Bus, with no root:
//  - an in-memory profile (never on disk) of a bridge without ports carrying
//    unreachable IPv4 and IPv6 default routes at a metric between the tunnel's
//    and the physical connections', and a name server that answers nothing,
//    ranked behind the tunnel's but ahead of every other;
//  - a host route to the tunnel's server through the physical gateway, put into
//    the physical device's applied settings (Device.Reapply, which leaves its
//    stored profile alone), so that a redial reaches the server.
// The block profile remembers the host routes it added, so that a later run
// lifts them all, and the servers' addresses, so that a later run can redial a
// server by name while the block holds the name servers.
#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "platform/blocking/network_block.h"
#include "platform/blocking/server_addresses.h"

namespace tamsor::platform {

class NetworkManagerNetworkBlock : public NetworkBlock {
public:
    // An empty address is the system bus; tests pass the address of their own
    // bus. `tunnelId` is the id of the VPN profile the block is held around.
    // `resolver` looks a server's name up, on a worker.
    explicit NetworkManagerNetworkBlock(const std::string& busAddress = {},
                                        std::string tunnelId = "Tamsor",
                                        ServerAddresses::Resolver resolver = ResolveIpv4);
    ~NetworkManagerNetworkBlock() override;
    NetworkManagerNetworkBlock(const NetworkManagerNetworkBlock&) = delete;
    NetworkManagerNetworkBlock& operator=(const NetworkManagerNetworkBlock&) = delete;

    bool Available() override;
    BlockResult Hold() override;
    BlockResult Lift() override;
    BlockState State() override;
    std::string BeforeDial(const std::string& gateway) override;
    void SetChanged(std::function<void()> changed) override;

private:
    QString busName_;
    std::string tunnelId_;
    std::string userName_;
    ServerAddresses addresses_;
    std::unique_ptr<QObject> watch_;
};

}  // namespace tamsor::platform
