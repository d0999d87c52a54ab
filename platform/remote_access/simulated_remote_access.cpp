#include "platform/remote_access/simulated_remote_access.h"

#include <algorithm>
#include <chrono>

namespace tamsor::platform {

SimulatedRemoteAccess::SimulatedRemoteAccess()
    : script_{{0, 0, 5}, {5, 0, 5}, {12, 0, 5}, {kConnected, 0, 5}} {}

SimulatedRemoteAccess::~SimulatedRemoteAccess() {
    std::vector<std::thread> notifiers;
    {
        std::lock_guard lock(mutex_);
        notifiers.swap(notifiers_);
    }
    for (std::thread& notifier : notifiers) {
        notifier.join();
    }
}

void SimulatedRemoteAccess::SetScript(std::vector<Step> steps) {
    std::lock_guard lock(mutex_);
    script_ = std::move(steps);
}

void SimulatedRemoteAccess::SetWriteResult(uint32_t code) {
    std::lock_guard lock(mutex_);
    writeResult_ = code;
}

void SimulatedRemoteAccess::SetDialResult(uint32_t code) {
    std::lock_guard lock(mutex_);
    dialResult_ = code;
}

void SimulatedRemoteAccess::SetListResult(uint32_t code) {
    std::lock_guard lock(mutex_);
    listResult_ = code;
}

void SimulatedRemoteAccess::AddConnection(const ConnectionInfo& connection) {
    std::lock_guard lock(mutex_);
    ConnectionInfo added = connection;
    if (added.handle == 0) {
        added.handle = nextHandle_++;
    }
    connections_.push_back(added);
}

void SimulatedRemoteAccess::DropAll() {
    std::lock_guard lock(mutex_);
    connections_.clear();
}

std::map<std::string, VpnEntry> SimulatedRemoteAccess::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> SimulatedRemoteAccess::DeletedPhonebooks() const {
    std::lock_guard lock(mutex_);
    return deletedPhonebooks_;
}

std::vector<DialParams> SimulatedRemoteAccess::Dials() const {
    std::lock_guard lock(mutex_);
    return dials_;
}

std::vector<ConnectionHandle> SimulatedRemoteAccess::HangUps() const {
    std::lock_guard lock(mutex_);
    return hangUps_;
}

std::string SimulatedRemoteAccess::PhonebookFolder() {
    return "/simulated/pbk/";
}

void SimulatedRemoteAccess::DeletePhonebook(const std::string& path) {
    std::lock_guard lock(mutex_);
    deletedPhonebooks_.push_back(path);
    entries_.clear();
}

uint32_t SimulatedRemoteAccess::WriteEntry(const std::string&, const std::string& entryName,
                                           const VpnEntry& entry) {
    std::lock_guard lock(mutex_);
    if (writeResult_ == 0) {
        entries_[entryName] = entry;
    }
    return writeResult_;
}

uint32_t SimulatedRemoteAccess::Dial(const std::string&, const DialParams& params,
                                     DialProgressCallback progress, ConnectionHandle& handle) {
    std::lock_guard lock(mutex_);
    dials_.push_back(params);
    if (dialResult_ != 0) {
        return dialResult_;
    }
    handle = nextHandle_++;
    const auto entry = entries_.find(params.entryName);
    ConnectionInfo connection{handle, params.entryName, "vpn",
                              entry != entries_.end() ? entry->second.deviceName : ""};
    notifiers_.emplace_back([this, steps = script_, progress = std::move(progress), connection] {
        for (const Step& step : steps) {
            std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
            if (step.state == kConnected && step.error == 0) {
                std::lock_guard inner(mutex_);
                connections_.push_back(connection);
            }
            progress(0xCCCD, step.state, step.error);
        }
    });
    return 0;
}

uint32_t SimulatedRemoteAccess::ListConnections(std::vector<ConnectionInfo>& connections,
                                                size_t room) {
    std::lock_guard lock(mutex_);
    if (listResult_ != 0) {
        return listResult_;
    }
    if (connections_.size() > room) {
        return 603;  // buffer too small
    }
    connections = connections_;
    return 0;
}

void SimulatedRemoteAccess::HangUp(ConnectionHandle handle) {
    std::lock_guard lock(mutex_);
    hangUps_.push_back(handle);
    std::erase_if(connections_,
                  [handle](const ConnectionInfo& c) { return c.handle == handle && handle != 0; });
}

std::string SimulatedRemoteAccess::ErrorText(uint32_t code) {
    switch (code) {
        case 691:
            return "由于用户名或密码无效，访问被拒绝。";
        case 800:
            return "无法建立 VPN 连接。";
        case 603:
            return "缓冲区太小。";
        default:
            return "错误 " + std::to_string(code);
    }
}

}  // namespace tamsor::platform
