/*
 * A NetworkBlock kept in a few fields under one mutex. The Set* calls script availability, a
 * tunnel, a forced failure or a block left in place, and Holds and DialedGateways let tests read
 * back what the code under test asked of it.
 */
#include "platform/blocking/simulated_network_block.h"

namespace tamsor::platform {

namespace {
constexpr const char* kNoTunnel = "no tunnel is up";
constexpr const char* kUnavailable = "unavailable";
}  // namespace

void SimulatedNetworkBlock::SetAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

void SimulatedNetworkBlock::SetTunnelUp(bool up) {
    std::lock_guard lock(mutex_);
    tunnelUp_ = up;
}

void SimulatedNetworkBlock::SetFailure(std::string why) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(why);
}

void SimulatedNetworkBlock::SetHeld(bool held) {
    std::lock_guard lock(mutex_);
    held_ = held;
}

int SimulatedNetworkBlock::Holds() const {
    std::lock_guard lock(mutex_);
    return holds_;
}

void SimulatedNetworkBlock::LiftFromOutside() {
    std::function<void()> changed;
    {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed = changed_;
    }
    // The callback runs only after the lock is released: std::mutex is not recursive, so a
    // listener that calls State or Lift would otherwise deadlock.
    if (changed) {
        changed();
    }
}

std::vector<std::string> SimulatedNetworkBlock::DialedGateways() const {
    std::lock_guard lock(mutex_);
    return dialedGateways_;
}

bool SimulatedNetworkBlock::Available() {
    std::lock_guard lock(mutex_);
    return available_;
}

BlockResult SimulatedNetworkBlock::Hold() {
    std::lock_guard lock(mutex_);
    // Counted before any check, so failed attempts count too.
    ++holds_;
    if (!available_) {
        return {false, kUnavailable};
    }
    if (!failure_.empty()) {
        return {false, failure_};
    }
    // A block already held, for example one set with SetHeld, holds again even without a tunnel.
    if (!tunnelUp_ && !held_) {
        return {false, kNoTunnel};
    }
    held_ = true;
    return {true, {}};
}

BlockResult SimulatedNetworkBlock::Lift() {
    std::lock_guard lock(mutex_);
    if (!available_) {
        return {false, kUnavailable};
    }
    if (!failure_.empty()) {
        return {false, failure_};
    }
    // Unlike LiftFromOutside, this lift does not call the changed callback.
    held_ = false;
    return {true, {}};
}

BlockState SimulatedNetworkBlock::State() {
    std::lock_guard lock(mutex_);
    if (!available_) {
        return BlockState::Unknown;
    }
    return held_ ? BlockState::Held : BlockState::Lifted;
}

std::string SimulatedNetworkBlock::BeforeDial(const std::string& gateway) {
    std::lock_guard lock(mutex_);
    dialedGateways_.push_back(gateway);
    return gateway;
}

void SimulatedNetworkBlock::SetChanged(std::function<void()> changed) {
    std::lock_guard lock(mutex_);
    changed_ = std::move(changed);
}

}  // namespace tamsor::platform
