#include "platform/system/x11_raw_key_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>

namespace tamsor::platform {

std::unique_ptr<X11RawKeyWatch> X11RawKeyWatch::Open(Display* display, const KeyCodes& keyCodes,
                                                     KeyStates::Changed changed) {
    if (display == nullptr) {
        return nullptr;
    }
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    // From 2.1 on, raw events keep coming while another program grabs the keyboard.
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        return nullptr;
    }
    // Raw events come from the devices, before any window or grab: every press
    // anywhere on the display, whichever program has the focus.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    for (const int type : {XI_RawKeyPress, XI_RawKeyRelease}) {
        bits[type >> 3] = static_cast<unsigned char>(bits[type >> 3] | (1 << (type & 7)));
    }
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
    XISelectEvents(display, XDefaultRootWindow(display), &mask, 1);
    return std::unique_ptr<X11RawKeyWatch>(
        new X11RawKeyWatch(display, opcode, keyCodes, std::move(changed)));
}

X11RawKeyWatch::X11RawKeyWatch(Display* display, int opcode, const KeyCodes& keyCodes,
                               KeyStates::Changed changed)
    : display_(display), opcode_(opcode), changed_(std::move(changed)), keyCodes_(keyCodes) {
    for (size_t virtualKey = 0; virtualKey < keyCodes.size(); ++virtualKey) {
        for (const unsigned char code : keyCodes[virtualKey]) {
            virtualKeys_[code].push_back(static_cast<int>(virtualKey));
        }
    }
    // Keys already down when the watch starts count as down; the selection is in
    // place first, so no change falls between the two.
    XSync(display_, False);
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    for (unsigned int code = 0; code < 256; ++code) {
        SetCode(code, ((static_cast<unsigned char>(keys[code / 8]) >> (code % 8)) & 1) != 0);
    }
    notifier_ =
        std::make_unique<QSocketNotifier>(XConnectionNumber(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { ReadEvents(); });
    // Events the calls above have already read off the socket wait in Xlib's
    // queue, where the notifier cannot see them.
    ReadEvents();
}

X11RawKeyWatch::~X11RawKeyWatch() {
    notifier_.reset();
    XCloseDisplay(display_);
}

void X11RawKeyWatch::SetCode(unsigned int code, bool isDown) {
    codeDown_[code] = isDown;
    // A virtual key is down while any of its key codes is (either Shift, say).
    for (const int virtualKey : virtualKeys_[code]) {
        const auto& codes = keyCodes_[static_cast<size_t>(virtualKey)];
        down_[static_cast<size_t>(virtualKey)] = std::any_of(
            codes.begin(), codes.end(), [this](unsigned char other) { return codeDown_[other]; });
    }
}

void X11RawKeyWatch::ReadEvents() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != opcode_ ||
            !XGetEventData(display_, &cookie)) {
            continue;
        }
        const bool press = cookie.evtype == XI_RawKeyPress;
        const bool release = cookie.evtype == XI_RawKeyRelease;
        const int code = static_cast<const XIRawEvent*>(cookie.data)->detail;
        XFreeEventData(display_, &cookie);
        if ((!press && !release) || code < 0 || code > 255) {
            continue;
        }
        SetCode(static_cast<unsigned int>(code), press);
        // Each change on its own, so a tap shorter than any poll still counts.
        changed_(down_);
    }
}

}  // namespace tamsor::platform
