#pragma once
// The reconnect policies on the main window: automatic reconnect after an
// abnormal drop, the scheduled reconnect with its interval box, and
// minimise-after-connect. Each option box's handler writes its setting and its
// timer together; the two ticks redial through the connection panel.
#include <QObject>
#include <functional>
#include <string>

#include "platform/remote_access/remote_access.h"
#include "platform/system/clock.h"
#include "platform/toolkit/edit_box.h"
#include "platform/toolkit/picture_box.h"
#include "platform/toolkit/timer.h"
#include "platform/toolkit/transparent_label.h"
#include "service/settings.h"
#include "supervision/kill_switch_state.h"
#include "vpn/connection_panel.h"

namespace tamsor::supervision {

class ReconnectPolicies : public QObject {
    Q_OBJECT
public:
    // An option box: the picture whose tag holds "yes" or "no", and the label
    // over its caption that takes the click.
    struct Option {
        toolkit::PictureBox* box;
        toolkit::TransparentLabel* label;
        // Ticks or unticks it: its tag and its picture together.
        std::function<void(bool)> setTicked;
    };
    struct Controls {
        Option autoReconnect;                     // 图片框_掉线自动重连
        Option scheduledReconnect;                // 图片框_定时重连
        Option minimiseAfterConnect;              // 图片框_连接成功最小化
        toolkit::EditBox* interval;               // 编辑框_定时重连秒数
        toolkit::TransparentLabel* intervalHint;  // 透明标签_定时重连错误提示
        toolkit::Timer* autoReconnectTimer;       // 时钟_掉线自动重连
        toolkit::Timer* scheduledTimer;           // 时钟_定时重连
        toolkit::TransparentLabel* status;        // 透明标签_连接状态
        toolkit::TransparentLabel* currentIp;     // 透明标签_当前IP
        toolkit::TransparentLabel* location;      // 透明标签_归属地
    };
    struct Services {
        vpn::ConnectionPanel& connection;
        platform::RemoteAccess& remoteAccess;
        const KillSwitchValues& killSwitch;
        // reconnectSeconds: the interval as last taken from the box.
        std::string& reconnectSeconds;
        // The time of the interval box's one-second wait.
        platform::Clock& clock;
        std::function<service::Settings()> settings;
    };

    ReconnectPolicies(Controls controls, Services services);

    void AutoReconnectToggled();
    bool AutoReconnectOn() const { return controls_.autoReconnect.box->Tag() == "yes"; }
    // A failed redial's pause runs and nothing has moved on since (the status
    // still tells of the pause): the next attempt comes by itself.
    bool RetryWaiting() const {
        return retryTimer_.Period() > 0 && controls_.status->Text() == retryText_;
    }
    // Redials after an abnormal drop, unless the kill-switch is armed; a redial
    // that fails is tried again after a growing pause until one connects, the
    // account is refused, or the user moves on (another click, the option off).
    void AutoReconnectTick();
    // Switches the scheduled reconnect on (not below 15 seconds) or off.
    void ScheduledReconnectToggled();
    // A second after an edit, the hint follows the interval as it reads then; an
    // edit within that second starts the second over.
    void IntervalEdited();
    // Redials while a tunnel is listed.
    void ScheduledReconnectTick();
    void MinimiseToggled();

private:
    // Runs one policy redial; a tick that comes inside it (its waits let events
    // in) finds it running and leaves the tunnel to it.
    void RedialOnce();
    // The automatic redial and what follows a failed one.
    void AutoRedial();
    void RetryTick();

    Controls controls_;
    Services services_;
    bool redialing_ = false;
    // The pause before the next automatic redial after a failed one; the status
    // shows retryText_ meanwhile, and any other text there means the user (or
    // another watcher) moved on.
    toolkit::Timer retryTimer_;
    // The second between an edit of the interval and its hint.
    toolkit::Timer intervalHintTimer_;
    int failedRedials_ = 0;
    std::string retryText_;
};

}  // namespace tamsor::supervision
