/*
 * An in-process dialer that keeps entries, connections and a record of every call under one mutex.
 * A successful Dial lists its connection at once and starts a notifier thread. That thread walks a
 * copy of the script, waiting the step delay before each step and for as long as the dialer is
 * held. It stops once its handle is no longer listed or the object is ending. Drops, hang-ups and
 * hold changes wake waiting notifiers through changed_. Drops and hang-ups also tell the
 * connections-changed hint. The destructor joins every notifier, so no progress callback outlives
 * the object.
 */
#include "platform/remote_access/simulated_remote_access.h"

#include <signal.h>

#include <algorithm>

namespace tamsor::platform {

namespace {

// SIGUSR1s received; a lock-free atomic is all a signal handler may touch.
std::atomic<unsigned> dropSignals{0};
// A lock-free atomic takes no lock, so the handler cannot deadlock against the thread it
// interrupted.
static_assert(std::atomic<unsigned>::is_always_lock_free);

extern "C" void CountDropSignal(int) {
    dropSignals.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// The default script is seven error-free steps ending in kConnected, so an untouched dial reports
// seven notifications and then finishes.
SimulatedRemoteAccess::SimulatedRemoteAccess()
    : script_{{0, 0}, {1, 0}, {2, 0}, {4, 0}, {5, 0}, {12, 0}, {kConnected, 0}} {}

// ending_ is set before the wake-up, so every waiting Notify sees over() and returns. The joins
// run outside the lock because each notifier takes mutex_ at every step; joining while holding it
// would deadlock.
SimulatedRemoteAccess::~SimulatedRemoteAccess() {
    std::vector<Notifier> notifiers;
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        notifiers.swap(notifiers_);
    }
    changed_.notify_all();
    for (Notifier& notifier : notifiers) {
        notifier.thread.join();
    }
}

void SimulatedRemoteAccess::SetScript(std::vector<Step> steps) {
    std::lock_guard lock(mutex_);
    script_ = std::move(steps);
}

void SimulatedRemoteAccess::SetStepDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    stepDelay_ = delay;
}

void SimulatedRemoteAccess::SetHold(bool held) {
    {
        std::lock_guard lock(mutex_);
        held_ = held;
    }
    // Held notifiers block in an untimed wait, so they only see the release through this wake-up.
    changed_.notify_all();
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
    // A caller-given non-zero handle is kept as it is; only 0, meaning no connection, gets the
    // next counter value.
    if (added.handle == 0) {
        added.handle = nextHandle_++;
    }
    connections_.push_back(added);
}

void SimulatedRemoteAccess::DropAll() {
    {
        std::lock_guard lock(mutex_);
        connections_.clear();
    }
    changed_.notify_all();
    connectionsChanged_.Tell();
}

void SimulatedRemoteAccess::DropEntry(const std::string& entryName) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(connections_,
                      [&entryName](const ConnectionInfo& c) { return c.entryName == entryName; });
    }
    changed_.notify_all();
    connectionsChanged_.Tell();
}

void SimulatedRemoteAccess::DropOnSignal() {
    {
        std::lock_guard lock(mutex_);
        dropOnSignal_ = true;
        // The current count becomes the baseline, so SIGUSR1s received before this call cause no
        // drop.
        seenDropSignals_ = dropSignals.load();
    }
    struct sigaction action {};
    action.sa_handler = CountDropSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART restarts system calls the signal interrupts instead of letting them fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
}

// The caller must hold mutex_. For example, with 2 signals seen and 3 received, everything is
// cleared and 3 is recorded; a second look with no new signal does nothing. Two signals between
// looks give only one drop.
void SimulatedRemoteAccess::TakeDropSignalLocked() {
    const unsigned received = dropSignals.load();
    if (!dropOnSignal_ || received == seenDropSignals_) {
        return;
    }
    seenDropSignals_ = received;
    connections_.clear();
    changed_.notify_all();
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

std::vector<ConnectionInfo> SimulatedRemoteAccess::Connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

size_t SimulatedRemoteAccess::NotificationCount() const {
    std::lock_guard lock(mutex_);
    return notifications_;
}

std::string SimulatedRemoteAccess::PhonebookFolder() {
    return "/simulated/pbk/";
}

void SimulatedRemoteAccess::DeletePhonebook(const std::string& path) {
    std::lock_guard lock(mutex_);
    deletedPhonebooks_.push_back(path);
    // Every entry is forgotten, whatever path is given.
    entries_.clear();
}

uint32_t SimulatedRemoteAccess::WriteEntry(const std::string&, const std::string& entryName,
                                           const VpnEntry& entry) {
    std::lock_guard lock(mutex_);
    // A failing write leaves the entries untouched and only returns the code.
    if (writeResult_ == 0) {
        entries_[entryName] = entry;
    }
    return writeResult_;
}

uint32_t SimulatedRemoteAccess::Dial(const std::string&, const DialParams& params,
                                     DialProgressCallback progress, ConnectionHandle& handle) {
    std::lock_guard lock(mutex_);
    dials_.push_back(params);
    // A refused dial is still recorded in dials_, but it gets no handle and no connection.
    if (dialResult_ != 0) {
        return dialResult_;
    }
    handle = nextHandle_++;
    const auto entry = entries_.find(params.entryName);
    connections_.push_back(
        {handle, params.entryName, "vpn", entry != entries_.end() ? entry->second.deviceName : ""});
    // Notifiers that have finished are collected here, so that many dials do not
    // pile up threads.
    std::erase_if(notifiers_, [](Notifier& notifier) {
        if (!notifier.done->load()) {
            return false;
        }
        // This join does not wait long: done is stored only after Notify has returned.
        notifier.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    notifiers_.push_back(
        {std::thread([this, handle, done, steps = script_, progress = std::move(progress)] {
             Notify(handle, steps, progress);
             done->store(true);
         }),
         done});
    return 0;
}

// The caller must hold mutex_.
bool SimulatedRemoteAccess::Listed(ConnectionHandle handle) const {
    return std::any_of(connections_.begin(), connections_.end(),
                       [handle](const ConnectionInfo& c) { return c.handle == handle; });
}

void SimulatedRemoteAccess::Notify(ConnectionHandle handle, const std::vector<Step>& steps,
                                   const DialProgressCallback& progress) {
    for (const Step& step : steps) {
        {
            std::unique_lock lock(mutex_);
            const auto due = std::chrono::steady_clock::now() + stepDelay_;
            // A hung-up or dropped dial reports nothing more.
            const auto over = [&] { return ending_ || !Listed(handle); };
            changed_.wait_until(lock, due, over);
            // The first wait spends the step delay and ends early only when the dial is over. This
            // second one blocks with no time limit while held.
            changed_.wait(lock, [&] { return over() || !held_; });
            if (over()) {
                return;
            }
            ++notifications_;
        }
        // The callback runs outside the lock, so it may call HangUp or ListConnections without
        // deadlocking.
        progress(0xCCCD, step.state, step.error);
        if (step.error != 0) {
            return;  // a failed dial reports nothing after its error
        }
    }
}

uint32_t SimulatedRemoteAccess::ListConnections(std::vector<ConnectionInfo>& connections,
                                                size_t room) {
    std::lock_guard lock(mutex_);
    // A pending drop signal applies before the result checks, so even a forced list failure clears
    // the connections.
    TakeDropSignalLocked();
    if (listResult_ != 0) {
        return listResult_;
    }
    // For example, three connections with room for two return 603 and leave `connections`
    // unchanged.
    if (connections_.size() > room) {
        return 603;  // buffer too small
    }
    connections = connections_;
    return 0;
}

void SimulatedRemoteAccess::HangUp(ConnectionHandle handle) {
    {
        std::lock_guard lock(mutex_);
        hangUps_.push_back(handle);
        std::erase_if(connections_, [handle](const ConnectionInfo& c) {
            // A handle of 0 removes nothing but is still recorded in hangUps_.
            return c.handle == handle && handle != 0;
        });
    }
    changed_.notify_all();
    connectionsChanged_.Tell();
}

void SimulatedRemoteAccess::SetConnectionsChanged(std::function<void()> changed) {
    connectionsChanged_.Set(std::move(changed));
}

std::string SimulatedRemoteAccess::ErrorText(uint32_t code) {
    switch (code) {
        case kErrorPortClosed:
            return "不能建立到远程计算机的连接，所以用于此连接的端口已关闭。";
        case kErrorAuthentication:
            return "由于用户名或密码无效，访问被拒绝。";
        case kErrorNoVpn:
            return "无法建立 VPN 连接。";
        case 603:
            return "缓冲区太小。";
        default:
            // Codes without a text of their own get the generic form with the number.
            return "错误 " + std::to_string(code);
    }
}

}  // namespace tamsor::platform
