#pragma once
// System-wide key triggers.
//
// The table looks at the whole keyboard after every key change where the key
// source reports changes (XInput 2 on X11), else every 10 ms by polling it. A
// trigger fires once per press, at the first look that sees its key down, and
// only when exactly its modifiers are held at that moment; a press that began
// with other modifiers is spent, even if they are released while the key stays
// down. The action runs on a new short-lived worker thread.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/system/system_services.h"
#include "platform/toolkit/workers.h"

namespace tamsor::app {

// Modifier sums of a trigger.
inline constexpr int kModAlt = 1;
inline constexpr int kModCtrl = 2;
inline constexpr int kModShift = 4;
inline constexpr int kModWindows = 8;

class HotkeyTable : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 10;

    // `source` may be null (no system-wide keyboard, as on Wayland): then no
    // trigger fires from here, which is said once on stderr, and a window takes
    // its own keys instead (the sign-in window's Enter).
    HotkeyTable(platform::KeyStates* source, toolkit::Workers& workers);

    // Appends a trigger; the first registration starts the watch or the poll,
    // unless the table was told to listen later. There is no removal.
    void Register(int key, int modifiers, std::function<void()> action);
    // The same for an action that uses `context`: the trigger goes with it, so the
    // action never runs once `context` has been deleted.
    void Register(int key, int modifiers, QObject* context, std::function<void()> action);

    // Registrations from here on leave the key source closed until Listen. Opening
    // it costs a display connection and an event selection, a few ms a window
    // being shown need not wait for.
    void ListenLater() { listenLater_ = true; }
    // Starts the watch, or else the poll, for the triggers registered so far and
    // for later ones; once.
    void Listen();

    // One poll, as the timer runs it.
    void Poll();

    bool Polling() const { return timer_.isActive(); }
    // Key changes arrive as events; no poll runs.
    bool Watching() const { return watch_ != nullptr; }
    // The system-wide source is being read: a window leaves its keys to it.
    bool Live() const { return Watching() || Polling(); }

private:
    struct Entry {
        int key;
        int modifiers;
        std::function<void()> action;
        bool hasContext = false;
        QPointer<QObject> context;
        bool fired = false;
    };

    // The edge rule applied to the keyboard as it is now.
    void Look(const std::array<bool, 256>& down);

    platform::KeyStates* source_;
    toolkit::Workers& workers_;
    std::vector<Entry> entries_;
    QTimer timer_;
    std::unique_ptr<platform::KeyWatch> watch_;
    bool listenLater_ = false;
    bool saidNoSource_ = false;
};

}  // namespace tamsor::app
