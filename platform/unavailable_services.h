#pragma once
// Back ends for services this platform build cannot reach: they fail the way the
// real ones fail when their service is down (errors, empty lists), and never
// pretend to work.
#include "platform/adapters/adapters.h"
#include "platform/remote_access/remote_access.h"

namespace tamsor::platform {

class UnavailableRemoteAccess : public RemoteAccess {
public:
    static constexpr uint32_t kUnavailable = 711;  // the dialer service could not start

    std::string PhonebookFolder() override { return {}; }
    void DeletePhonebook(const std::string&) override {}
    uint32_t WriteEntry(const std::string&, const std::string&, const VpnEntry&) override {
        return kUnavailable;
    }
    uint32_t Dial(const std::string&, const DialParams&, DialProgressCallback,
                  ConnectionHandle&) override {
        return kUnavailable;
    }
    uint32_t ListConnections(std::vector<ConnectionInfo>&, size_t) override { return kUnavailable; }
    void HangUp(ConnectionHandle) override {}
    std::string ErrorText(uint32_t) override { return "无法启动远程访问服务。"; }
};

class UnavailableAdapters : public Adapters {
public:
    std::vector<AdapterInfo> List() override { return {}; }
    bool SetEnabled(const std::string&, bool) override { return false; }
    AdapterLink LinkOf(const std::string&) override { return AdapterLink::Unknown; }
};

}  // namespace tamsor::platform
