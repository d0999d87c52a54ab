#include "platform/system/simulated_system.h"

#include <filesystem>

namespace tamsor::platform {

bool SimulatedAutostart::Register(const std::string& name, const std::string& executablePath) {
    std::lock_guard lock(mutex_);
    entries_[name] = executablePath;
    return true;
}

bool SimulatedAutostart::Cancel(const std::string& name) {
    std::lock_guard lock(mutex_);
    return entries_.erase(name) > 0;
}

bool SimulatedAutostart::IsRegistered(const std::string& name) {
    std::lock_guard lock(mutex_);
    return entries_.count(name) > 0;
}

std::string SimulatedAutostart::RegisteredPath(const std::string& name) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(name);
    return found == entries_.end() ? std::string() : found->second;
}

bool SimulatedSingleInstance::TryAcquire(const std::string& name) {
    std::lock_guard lock(mutex_);
    return held_.insert(name).second;
}

void SimulatedSingleInstance::HoldElsewhere(const std::string& name) {
    std::lock_guard lock(mutex_);
    held_.insert(name);
}

void SimulatedKeyStates::Read(std::array<bool, 256>& down) {
    std::lock_guard lock(mutex_);
    down = down_;
}

void SimulatedKeyStates::Press(int key) {
    std::lock_guard lock(mutex_);
    down_[static_cast<size_t>(key & 0xFF)] = true;
}

void SimulatedKeyStates::Release(int key) {
    std::lock_guard lock(mutex_);
    down_[static_cast<size_t>(key & 0xFF)] = false;
}

void SimulatedMessageBoxes::Show(const std::string& title, const std::string& text,
                                 MessageIcon icon) {
    std::lock_guard lock(mutex_);
    shown_.push_back({title, text, icon});
}

std::vector<SimulatedMessageBoxes::Shown> SimulatedMessageBoxes::All() {
    std::lock_guard lock(mutex_);
    return shown_;
}

SimulatedProcessControl::SimulatedProcessControl(std::string executablePath)
    : executablePath_(std::move(executablePath)) {
    if (executablePath_.empty()) {
        std::error_code error;
        executablePath_ = std::filesystem::read_symlink("/proc/self/exe", error).string();
    }
}

void SimulatedProcessControl::End(int code) {
    std::lock_guard lock(mutex_);
    if (!ended_) {
        ended_ = true;
        exitCode_ = code;
    }
}

bool SimulatedProcessControl::Ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

int SimulatedProcessControl::ExitCode() const {
    std::lock_guard lock(mutex_);
    return exitCode_;
}

}  // namespace tamsor::platform
