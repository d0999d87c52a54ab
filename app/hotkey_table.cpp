/*
 * Keeps the table of system-wide key triggers. Register appends an entry and, unless the table was
 * told to listen later, calls Listen. Listen opens an event watch on the key source, or a precise
 * 10 ms poll timer when the source gives no watch. Both paths hand a full 256-key snapshot to
 * Look, which applies the once-per-press rule and starts each matching action on a worker.
 */
#include "app/hotkey_table.h"

#include <array>
#include <cstdio>

namespace tamsor::app {

namespace {
// Adds up the flags of the modifiers held now; for example, Alt with Shift down gives 1 + 4 = 5.
// Only the left Windows key is read.
int HeldModifiers(const std::array<bool, 256>& down) {
    namespace vk = platform::vk;
    return (down[vk::kMenu] ? kModAlt : 0) + (down[vk::kControl] ? kModCtrl : 0) +
           (down[vk::kShift] ? kModShift : 0) + (down[vk::kLeftWindows] ? kModWindows : 0);
}
}  // namespace

HotkeyTable::HotkeyTable(platform::KeyStates* source, toolkit::Workers& workers)
    : source_(source), workers_(workers) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
}

void HotkeyTable::Register(int key, int modifiers, std::function<void()> action) {
    Register(key, modifiers, nullptr, std::move(action));
}

void HotkeyTable::Register(int key, int modifiers, QObject* context, std::function<void()> action) {
    // key & 0xFF keeps the index inside the 256-entry snapshot. hasContext tells a deleted
    // context, whose QPointer reads null, apart from an action registered with no context at all.
    entries_.push_back(
        Entry{key & 0xFF, modifiers, std::move(action), context != nullptr, context});
    if (!listenLater_) {
        Listen();
    }
}

void HotkeyTable::Listen() {
    listenLater_ = false;
    if (entries_.empty()) {
        return;
    }
    if (source_ == nullptr || !source_->Available()) {
        if (!saidNoSource_) {
            saidNoSource_ = true;
            std::fputs(
                "Tamsor: no system-wide keyboard on this display; Enter signs in from the "
                "sign-in window only\n",
                stderr);
        }
        return;
    }
    if (watch_ || timer_.isActive()) {
        return;
    }
    watch_ = source_->Watch([this](const std::array<bool, 256>& down) { Look(down); });
    // A null watch means the source cannot report changes, so the poll takes over.
    if (!watch_) {
        timer_.start(kPollMs);
    }
}

void HotkeyTable::Poll() {
    if (source_ == nullptr) {
        return;
    }
    std::array<bool, 256> down{};
    source_->Read(down);
    Look(down);
}

void HotkeyTable::Look(const std::array<bool, 256>& down) {
    // Triggers whose context has been deleted are dropped before any action could run.
    std::erase_if(entries_, [](const Entry& entry) { return entry.hasContext && !entry.context; });
    for (Entry& entry : entries_) {
        if (!down[static_cast<size_t>(entry.key)]) {
            entry.fired = false;
            continue;
        }
        if (entry.fired) {
            continue;
        }
        // The press is marked spent before the modifiers are checked, so a press that began with
        // the wrong modifiers stays spent until the key goes up.
        entry.fired = true;
        if (HeldModifiers(down) == entry.modifiers) {
            workers_.Start(entry.action);
        }
    }
}

}  // namespace tamsor::app
