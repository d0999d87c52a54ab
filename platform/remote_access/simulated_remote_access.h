#pragma once
// An in-process dialer for tests and for running without a tunnel: scripted
// progress, failures and drops.
#include <map>
#include <mutex>
#include <thread>

#include "platform/remote_access/remote_access.h"

namespace tamsor::platform {

class SimulatedRemoteAccess : public RemoteAccess {
public:
    struct Step {
        uint32_t state = 0;
        uint32_t error = 0;
        int delayMs = 0;
    };
    static constexpr uint32_t kConnected = 0x2000;

    SimulatedRemoteAccess();
    ~SimulatedRemoteAccess() override;

    // The progress that the next dials report; a step with state kConnected and
    // no error brings the connection up.
    void SetScript(std::vector<Step> steps);
    void SetWriteResult(uint32_t code);
    void SetDialResult(uint32_t code);
    void SetListResult(uint32_t code);
    // Adds a connection as if another program had dialled it.
    void AddConnection(const ConnectionInfo& connection);
    // The tunnel falls: every connection disappears.
    void DropAll();

    std::map<std::string, VpnEntry> Entries() const;
    std::vector<std::string> DeletedPhonebooks() const;
    std::vector<DialParams> Dials() const;
    std::vector<ConnectionHandle> HangUps() const;

    std::string PhonebookFolder() override;
    void DeletePhonebook(const std::string& path) override;
    uint32_t WriteEntry(const std::string& phonebook, const std::string& entryName,
                        const VpnEntry& entry) override;
    uint32_t Dial(const std::string& phonebook, const DialParams& params,
                  DialProgressCallback progress, ConnectionHandle& handle) override;
    uint32_t ListConnections(std::vector<ConnectionInfo>& connections, size_t room) override;
    void HangUp(ConnectionHandle handle) override;
    std::string ErrorText(uint32_t code) override;

private:
    mutable std::mutex mutex_;
    std::vector<Step> script_;
    uint32_t writeResult_ = 0;
    uint32_t dialResult_ = 0;
    uint32_t listResult_ = 0;
    ConnectionHandle nextHandle_ = 1;
    std::vector<ConnectionInfo> connections_;
    std::map<std::string, VpnEntry> entries_;
    std::vector<std::string> deletedPhonebooks_;
    std::vector<DialParams> dials_;
    std::vector<ConnectionHandle> hangUps_;
    std::vector<std::thread> notifiers_;
};

}  // namespace tamsor::platform
