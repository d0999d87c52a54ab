#pragma once
// A dialer that cannot be asked about a tunnel shown up (slow, restarting,
// stopped) is no drop, and for a moment it is no news either. Once it has lasted
// the status says so, and it goes back to "连接成功" when the tunnel is seen up
// again. What the tunnel does meanwhile (a drop, a hang-up) writes its own text.
#include <QObject>

#include "platform/system/clock.h"
#include "platform/toolkit/timer.h"
#include "platform/toolkit/transparent_label.h"
#include "vpn/connection.h"

namespace tamsor::vpn {

inline constexpr const char* kTunnelUnknownText = "暂时无法获取连接状态，等待拨号服务响应...";
// How long not knowing lasts before the status tells of it.
inline constexpr int kTunnelUnknownNoticeMs = 10000;

class UnknownTunnelNotice : public QObject {
    Q_OBJECT
public:
    UnknownTunnelNotice(Connection& tunnel, toolkit::TransparentLabel* status,
                        platform::Clock& clock);

private:
    void OnPhase(TunnelPhase before, TunnelPhase now);

    const Connection& tunnel_;
    toolkit::TransparentLabel* status_;
    toolkit::Timer lasting_;
};

}  // namespace tamsor::vpn
