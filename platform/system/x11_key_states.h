#pragma once
// System-wide key states from the X server: one XQueryKeymap per read, mapped to
// virtual-key codes through a table of key codes made once when the display is
// opened. The connection is its own, used by one thread at a time (the key poll);
// a watch takes it over, so that a program that watches keeps one connection to
// the display besides the toolkit's, and a read after that opens another.
#include <array>
#include <memory>
#include <vector>

#include "platform/system/system_services.h"

struct _XDisplay;

namespace tamsor::platform {

class X11KeyStates : public KeyStates {
public:
    // The display named by $DISPLAY is opened at the first use; without one,
    // Available() is false.
    X11KeyStates();
    ~X11KeyStates() override;
    X11KeyStates(const X11KeyStates&) = delete;
    X11KeyStates& operator=(const X11KeyStates&) = delete;

    bool Available() override;
    // All keys up when no display is open.
    void Read(std::array<bool, 256>& down) override;
    // XInput 2 raw key events where the display has them (x11_raw_key_watch.h).
    std::unique_ptr<KeyWatch> Watch(Changed changed) override;

private:
    void OpenOnce();
    void BuildKeyTable();

    // Null once a watch has taken it, until the next read.
    _XDisplay* display_ = nullptr;
    bool opened_ = false;
    bool available_ = false;
    // For each virtual key, the X key codes (8..255) that count as it.
    std::array<std::vector<unsigned char>, 256> keyCodes_;
};

}  // namespace tamsor::platform
