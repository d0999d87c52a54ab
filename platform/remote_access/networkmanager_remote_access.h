#pragma once
// The remote-access dialer over NetworkManager, reached on the system D-Bus.
//
// The entry is an in-memory VPN profile (never written to disk) that only the
// current user may see and use; its identity is fixed per user and entry name,
// so deleting "the phonebook" removes exactly that profile and nothing else.
// Dialing activates it; progress comes from the activation's state signals;
// connections are NetworkManager's active VPN connections; hang-up deactivates.
//
// Our profile and our connections are known by the profile's UUID, fixed per user
// and entry name; another program's VPN of the same name is never taken for ours.
//
// Threading: the methods run on the calling thread (the window thread, or the
// progress thread itself after a fault notification) as synchronous D-Bus calls,
// each bounded by a timeout; the list of connections is answered from what the
// daemon's signals keep current (ActiveTracker), without a call, so that a
// stopped or slow daemon never holds up a look at the tunnel. Progress callbacks run on the back
// end's own D-Bus thread (see ProgressRelay). When the bus daemon goes away (the system bus
// restarted), the next call connects anew.
#include <memory>
#include <string>

#include "platform/remote_access/remote_access.h"

namespace tamsor::platform {

class NetworkManagerRemoteAccess : public RemoteAccess {
public:
    // An empty address is the system bus; tests pass the address of their own bus.
    explicit NetworkManagerRemoteAccess(const std::string& busAddress = {});
    ~NetworkManagerRemoteAccess() override;

    std::string PhonebookFolder() override;
    void DeletePhonebook(const std::string& path) override;
    uint32_t WriteEntry(const std::string& phonebook, const std::string& entryName,
                        const VpnEntry& entry) override;
    uint32_t Dial(const std::string& phonebook, const DialParams& params,
                  DialProgressCallback progress, ConnectionHandle& handle) override;
    uint32_t ListConnections(std::vector<ConnectionInfo>& connections, size_t room) override;
    void HangUp(ConnectionHandle handle) override;
    std::string ErrorText(uint32_t code) override;
    void SetConnectionsChanged(std::function<void()> changed) override;

    // Asked, on the dialing thread, before each dial: the gateway to dial in place
    // of the entry's (the network block opens the server's way through it).
    void SetBeforeDial(std::function<std::string(const std::string& gateway)> beforeDial);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tamsor::platform
