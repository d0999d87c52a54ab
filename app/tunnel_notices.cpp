/*
 * Shows desktop notifications under one title and keeps the new-IP option in the settings file.
 * The option is read again at each new address, so a change takes effect at once.
 */
#include "app/tunnel_notices.h"

#include "app/login_settings.h"

namespace tamsor::app {

void TunnelNotices::Notify(const std::string& text) {
    process_.platform.notifications->Show(notice_texts::kTitle, text);
}

bool TunnelNotices::NewIpNoticeOn() {
    return service::IsYes(SettingsOf(process_).Read(kNotifyNewIp));
}

void TunnelNotices::SetNewIpNoticeOn(bool on) {
    SettingsOf(process_).Write(kNotifyNewIp, on ? "yes" : "no");
}

vpn::ConnectionListener TunnelNotices::Listener() {
    // The empty first member leaves that panel event unhandled: only an address report can notify.
    return {{}, [this](const std::string& ip, const std::string& location) {
                if (NewIpNoticeOn()) {
                    Notify(notice_texts::kNewIpHead + ip + " " + location);
                }
            }};
}

}  // namespace tamsor::app
