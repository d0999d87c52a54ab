#pragma once
// The texts the dialer, switch IP and the public-IP report show or look for.

namespace tamsor::vpn {

// The entry name a dial without a name uses.
inline constexpr const char* kDefaultEntryName = "虚拟专用网络";

inline constexpr const char* kConnectedText = "连接成功";
// A progress text that contains any of these words ends the dial wait as failed;
// failure wins over kConnectedText.
inline constexpr const char* kFailureWords[] = {"错误", "失败", "拒绝"};
inline constexpr const char* kErrorCodePrefix = "错误代码:";
// A progress text containing this is a fault: the connection is hung up.
inline constexpr const char* kFaultMark = "不";
inline constexpr const char* kFaultPrefix = "发生错误，如果多次出现该错误请重启网络或系统。";

inline constexpr const char* kConnecting = "连接中...";
inline constexpr const char* kStillConnected = "已连接";
inline constexpr const char* kDisconnected = "已断开";
inline constexpr const char* kNoAddress = "- -";
// The status after a drop that nobody asked for and no option handled.
inline constexpr const char* kDroppedText = "检测到异常掉线，连接已断开";

inline constexpr const char* kSwitching = "切换中...";
inline constexpr const char* kQuerying = "连接成功查询中...";
inline constexpr const char* kLineMayHaveNoNetwork = "当前线路可能无网络";
inline constexpr const char* kReconnectOrChangeLine = "请重连或者更换线路";
// The address label once every query of the public address failed; the
// location label reads kReconnectOrChangeLine beside it.
inline constexpr const char* kPublicIpUnknown = "IP查询失败";

}  // namespace tamsor::vpn
