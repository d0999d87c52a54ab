#pragma once
// The desktop notifications of the tunnel: what it did unasked (the status the
// window shows with it), and, when the user asked for them, each new public IP.
#include <string>

#include "app/process.h"
#include "service/settings.h"
#include "vpn/connection_panel.h"

namespace tamsor::app {

// A notification after each new public IP: "yes" or "no", off when absent.
inline constexpr service::SettingKey kNotifyNewIp{"新IP是否通知", "NotifyNewIp"};

namespace notice_texts {
inline constexpr const char* kTitle = "Tamsor";
// Before the address and its location.
inline constexpr const char* kNewIpHead = "新IP：";
}  // namespace notice_texts

class TunnelNotices {
public:
    explicit TunnelNotices(Process& process) : process_(process) {}

    // A notification of `text`: a status just shown in the window. Window thread.
    void Notify(const std::string& text);
    // Whether each new public IP is notified; read from the settings file.
    bool NewIpNoticeOn();
    // Writes the choice at once, as every option of the program.
    void SetNewIpNoticeOn(bool on);
    // Notifies each address the panel's report shows, while the option is on.
    vpn::ConnectionListener Listener();

private:
    Process& process_;
};

}  // namespace tamsor::app
