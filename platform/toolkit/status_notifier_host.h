#pragma once
// Whether the desktop's tray speaks the StatusNotifierItem protocol over the
// session bus (KDE Plasma, GNOME with the AppIndicator extension, Wayland
// desktops) rather than XEmbed. Such a host activates an icon with one click
// and never double clicks.

namespace tamsor::toolkit {

// True when a StatusNotifierWatcher is on the session bus: the rule by which the
// toolkit puts its tray icons there instead of into an XEmbed tray.
bool StatusNotifierHostPresent();

}  // namespace tamsor::toolkit
