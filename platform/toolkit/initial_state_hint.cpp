#include "platform/toolkit/initial_state_hint.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace tamsor::toolkit {

namespace {
// ICCCM 4.1.2.4: WM_HINTS is nine 32-bit fields; flags first, initial_state third.
constexpr uint32_t kHintFields = 9;
constexpr uint32_t kStateHint = 1u << 1;
constexpr uint32_t kNormalState = 1;
}  // namespace

void SetNormalInitialState(QWindow& window) {
    // Only the X11 platform's windows are X windows (the offscreen platform may
    // hold an X connection of its own).
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || window.handle() == nullptr) {
        return;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    std::array<uint32_t, kHintFields> hints{};
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, kHintFields);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32) {
            const auto length = std::min<uint32_t>(
                static_cast<uint32_t>(xcb_get_property_value_length(reply)) / 4, kHintFields);
            std::memcpy(hints.data(), xcb_get_property_value(reply), length * 4);
        }
        std::free(reply);
    }
    hints[0] |= kStateHint;
    hints[2] = kNormalState;
    // On Qt's own connection, so that it reaches the server before Qt's next request.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, kHintFields, hints.data());
    xcb_flush(connection);
}

}  // namespace tamsor::toolkit
