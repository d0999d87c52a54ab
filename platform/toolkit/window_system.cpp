#include "platform/toolkit/window_system.h"

#include <QGuiApplication>

namespace tamsor::toolkit {

bool OnNativeWayland() {
    // "wayland", or "wayland-egl" and the like when a plugin variant is forced.
    return QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

}  // namespace tamsor::toolkit
