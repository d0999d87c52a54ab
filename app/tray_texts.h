#pragma once
// The tray icon's menu and tip texts.
#include "vpn/dialer_texts.h"

namespace tamsor::app::tray_texts {

inline constexpr const char* kShowMainWindow = "显示主界面";
inline constexpr const char* kHideMainWindow = "隐藏主界面";
inline constexpr const char* kExit = "退出";
// The checkable item of the notification after each new public IP.
inline constexpr const char* kNotifyNewIp = "获得新IP时通知";

// The tip: "Tamsor - " and the state, the window's own words where it has them.
inline constexpr const char* kTipHead = "Tamsor";
inline constexpr const char* kConnectedTip = vpn::kStillConnected;
inline constexpr const char* kConnectingTip = vpn::kConnecting;
inline constexpr const char* kDisconnectedTip = vpn::kDisconnected;
inline constexpr const char* kCutOffTip = "已断网，网卡已禁用";

}  // namespace tamsor::app::tray_texts
