#pragma once
// System-wide key presses and releases as the X server sees them: XInput 2 raw
// key events selected on the root window, read from a connection of its own
// (the key states' one, handed over) whenever its socket has data. Nothing runs while no key moves.
#include <QSocketNotifier>
#include <array>
#include <memory>
#include <vector>

#include "platform/system/system_services.h"

struct _XDisplay;

namespace tamsor::platform {

class X11RawKeyWatch : public KeyWatch {
public:
    // For each virtual key, the X key codes that count as it.
    using KeyCodes = std::array<std::vector<unsigned char>, 256>;

    // Watches on `display`, which it owns from here on (it is closed when there
    // is no watch). Null when `display` is null or has no XInput 2.
    static std::unique_ptr<X11RawKeyWatch> Open(_XDisplay* display, const KeyCodes& keyCodes,
                                                KeyStates::Changed changed);
    ~X11RawKeyWatch() override;
    X11RawKeyWatch(const X11RawKeyWatch&) = delete;
    X11RawKeyWatch& operator=(const X11RawKeyWatch&) = delete;

private:
    X11RawKeyWatch(_XDisplay* display, int opcode, const KeyCodes& keyCodes,
                   KeyStates::Changed changed);
    void ReadEvents();
    void SetCode(unsigned int code, bool isDown);

    _XDisplay* display_;
    int opcode_;
    KeyStates::Changed changed_;
    KeyCodes keyCodes_;
    // For each X key code, the virtual keys it counts as.
    std::array<std::vector<int>, 256> virtualKeys_;
    std::array<bool, 256> codeDown_{};
    std::array<bool, 256> down_{};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tamsor::platform
