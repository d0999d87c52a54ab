#pragma once
// Notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus), which every desktop with
// a tray has, StatusNotifierItem or XEmbed alike. The call never blocks: its
// answer (the id that the next notification replaces) comes back later, and a
// bus or service that is not there only costs a line in the log
// (tamsor.notify).
#include <memory>
#include <string>

#include "platform/notifications/notifications.h"

namespace tamsor::platform {

class DbusNotifications : public Notifications {
public:
    // `desktopEntry`: the name of the program's desktop entry and of its icon in
    // the icon theme. `busAddress`: empty for the user's session bus. Made and
    // used on the window thread.
    explicit DbusNotifications(const std::string& desktopEntry, const std::string& busAddress = {});
    ~DbusNotifications() override;
    DbusNotifications(const DbusNotifications&) = delete;
    DbusNotifications& operator=(const DbusNotifications&) = delete;

    void Show(const std::string& title, const std::string& body) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tamsor::platform
