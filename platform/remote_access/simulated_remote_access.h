#pragma once
// An in-process dialer for tests and for running without a tunnel: scripted
// progress, failures and drops, a settable pause before each progress step, and
// a hold that keeps a dial waiting until released.
//
// Like the system dialer, a dial is listed from the moment it starts, whatever
// its state; an attempt that fails stays listed until it is hung up, and a drop
// makes a connection vanish. Hanging up a dial still in progress ends its
// notifications.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/remote_access/connections_changed_hint.h"
#include "platform/remote_access/remote_access.h"

namespace tamsor::platform {

class SimulatedRemoteAccess : public RemoteAccess {
public:
    struct Step {
        uint32_t state = 0;
        uint32_t error = 0;
    };
    static constexpr uint32_t kConnected = 0x2000;
    // Error codes whose texts the simulated dialer knows.
    static constexpr uint32_t kErrorPortClosed = 619;  // its text contains "不"
    static constexpr uint32_t kErrorAuthentication = 691;
    static constexpr uint32_t kErrorNoVpn = 800;

    SimulatedRemoteAccess();
    ~SimulatedRemoteAccess() override;

    // The progress that the next dials report, in order.
    void SetScript(std::vector<Step> steps);
    // The pause before each progress step (the default lets a person watch them).
    void SetStepDelay(std::chrono::milliseconds delay);
    // While held, dials report nothing; releasing lets them go on.
    void SetHold(bool held);
    void SetWriteResult(uint32_t code);
    void SetDialResult(uint32_t code);
    void SetListResult(uint32_t code);
    // Adds a connection as if another program had dialled it.
    void AddConnection(const ConnectionInfo& connection);
    // The tunnel falls: every connection, or those of one entry, disappear.
    void DropAll();
    void DropEntry(const std::string& entryName);
    // From now on the tunnel also falls when the process receives SIGUSR1, so
    // that a person running the program on this dialer can make a drop from
    // outside (kill -USR1 <pid>). The signal handler only counts; the drop
    // happens at the next look at the connection list.
    void DropOnSignal();

    std::map<std::string, VpnEntry> Entries() const;
    std::vector<std::string> DeletedPhonebooks() const;
    std::vector<DialParams> Dials() const;
    std::vector<ConnectionHandle> HangUps() const;
    std::vector<ConnectionInfo> Connections() const;
    // Notifications sent so far, over all dials.
    size_t NotificationCount() const;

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

private:
    void Notify(ConnectionHandle handle, const std::vector<Step>& steps,
                const DialProgressCallback& progress);
    bool Listed(ConnectionHandle handle) const;
    // Drops every connection when a SIGUSR1 came since the last look.
    void TakeDropSignalLocked();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Step> script_;
    std::chrono::milliseconds stepDelay_{150};
    bool held_ = false;
    bool ending_ = false;
    uint32_t writeResult_ = 0;
    uint32_t dialResult_ = 0;
    uint32_t listResult_ = 0;
    ConnectionHandle nextHandle_ = 1;
    size_t notifications_ = 0;
    bool dropOnSignal_ = false;
    unsigned seenDropSignals_ = 0;
    std::vector<ConnectionInfo> connections_;
    std::map<std::string, VpnEntry> entries_;
    std::vector<std::string> deletedPhonebooks_;
    std::vector<DialParams> dials_;
    std::vector<ConnectionHandle> hangUps_;
    struct Notifier {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Notifier> notifiers_;
    ConnectionsChangedHint connectionsChanged_;
};

}  // namespace tamsor::platform
