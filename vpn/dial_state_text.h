#pragma once
// Progress notifications of a dial as the status texts the user reads, and what
// those texts mean to the waiting dial.
#include <cstdint>
#include <string>

#include "platform/remote_access/remote_access.h"

namespace tamsor::vpn {

inline constexpr uint32_t kStateConnected = 0x2000;
inline constexpr uint32_t kStateDisconnected = 0x2001;

// The system's text for an error code, cut to what the dialer's 100-byte buffer
// holds in the local code page (two bytes a Chinese character, one an ASCII one),
// never in the middle of a character.
std::string SystemErrorText(platform::RemoteAccess& remoteAccess, uint32_t code);

// The status text of a notification: the state's text from the table, or the
// state number in decimal when the table has none; with a non-zero error code
// "错误代码:" + code + " " + the system's text, whatever the state.
std::string DialStateText(platform::RemoteAccess& remoteAccess, uint32_t state, uint32_t error);

enum class DialVerdict { Pending, Connected, Failed };

// Connected when the text contains "连接成功", failed when it contains "错误",
// "失败" or "拒绝" (failure wins when both match), pending otherwise.
DialVerdict VerdictOf(const std::string& status);

// A text that contains "不" is a fault that ends in a hang-up.
bool IsFaultText(const std::string& status);

}  // namespace tamsor::vpn
