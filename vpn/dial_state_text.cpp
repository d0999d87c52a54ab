/*
 * Turns dial notifications into status texts and reads those texts back. DialStateText builds the
 * text from an error code or the state table. SystemErrorText trims the system's error text to the
 * dialer's buffer, and VerdictOf and IsFaultText classify a text by the words it contains.
 */
#include "vpn/dial_state_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "vpn/dialer_texts.h"

namespace tamsor::vpn {

namespace {

constexpr size_t kErrorBufferBytes = 100;

// Lookup is linear in this order, so a value listed twice would resolve to its first entry.
constexpr std::array<std::pair<uint32_t, const char*>, 28> kStateTexts{{
    {0, "正在打开端口"},
    {1, "端口打开"},
    {2, "正在连接设备"},
    {3, "DeviceConnected"},
    {4, "所有设备已连接上"},
    {5, "开始认证"},
    {6, "AuthenticationNotify"},
    {7, "认证测试"},
    {8, "CallbackRequested"},
    {9, "ChangePasswordRequested"},
    {10, "ProjectionPhaseStarted"},
    {11, "LinkSpeedCalculation"},
    {12, "认证通过"},
    {13, "ReauthenticationStarted"},
    {14, "Authenticated"},
    {15, "PreparationForCallback"},
    {16, "WaitingForModemReset"},
    {17, "WaitingForCallback"},
    {18, "Projected"},
    {19, "StartAuthentication"},
    {20, "CallbackComplete"},
    {21, "正在登录网络"},
    {0x1000, "Interactive"},
    {0x1001, "RetryAuthentication"},
    {0x1002, "CallbackSetByCaller"},
    {0x1003, "PasswordExpired"},
    {kStateConnected, kConnectedText},
    {kStateDisconnected, "断开连接"},
}};

// Length in bytes of the UTF-8 character that starts with `lead`.
size_t CharacterLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    // A stray continuation byte or an invalid lead counts as one byte, so the loop still advances.
    return (lead & 0xF8) == 0xF0 ? 4 : 1;
}

}  // namespace

std::string SystemErrorText(platform::RemoteAccess& remoteAccess, uint32_t code) {
    const std::string text = remoteAccess.ErrorText(code);
    // The buffer keeps one byte for its terminating zero.
    size_t localBytes = 0;
    size_t end = 0;
    while (end < text.size()) {
        // The min keeps a character cut off at the end of the text from reaching past it.
        const size_t length =
            std::min(CharacterLength(static_cast<unsigned char>(text[end])), text.size() - end);
        // Each multi-byte UTF-8 character is costed at two local bytes whatever its length. For
        // example, fifty Chinese characters would cost 100 bytes, so only 49 are kept.
        const size_t cost = length == 1 ? 1 : 2;
        // The limit is 99 bytes because one of the 100 is kept for the terminating zero. A
        // character that would pass the limit is dropped whole, never split.
        if (localBytes + cost > kErrorBufferBytes - 1) {
            break;
        }
        localBytes += cost;
        end += length;
    }
    return text.substr(0, end);
}

std::string DialStateText(platform::RemoteAccess& remoteAccess, uint32_t state, uint32_t error) {
    // Any non-zero error wins over the state, so a failing notification never shows its state
    // text.
    if (error != 0) {
        return kErrorCodePrefix + std::to_string(error) + " " +
               SystemErrorText(remoteAccess, error);
    }
    for (const auto& [value, text] : kStateTexts) {
        if (value == state) {
            return text;
        }
    }
    // A state missing from the table shows as its decimal number, for example 4097 for 0x1001.
    return std::to_string(state);
}

DialVerdict VerdictOf(const std::string& status) {
    // Failure words are checked first, so a text holding both a failure word and the connected
    // text reads as Failed.
    for (const char* word : kFailureWords) {
        if (status.find(word) != std::string::npos) {
            return DialVerdict::Failed;
        }
    }
    return status.find(kConnectedText) != std::string::npos ? DialVerdict::Connected
                                                            : DialVerdict::Pending;
}

bool IsFaultText(const std::string& status) {
    return status.find(kFaultMark) != std::string::npos;
}

}  // namespace tamsor::vpn
