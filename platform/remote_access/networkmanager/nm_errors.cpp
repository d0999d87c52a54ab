/*
 * Turns NetworkManager's failure signals into the dialer's error codes, and those codes into texts
 * for the user. CodeForReason indexes a table by the state-reason number. CodeForDbusError matches
 * the name of a refused call's D-Bus error against fixed lists, in a set order. TextForCode
 * searches a table of texts. The anonymous helpers serve the name matching: EndsWith tests a
 * suffix, and PluginMissingCode picks the missing plug-in from the VPN service type. Nothing here
 * keeps state between calls.
 */
#include "platform/remote_access/networkmanager/nm_errors.h"

#include <array>
#include <utility>

namespace tamsor::platform::nm {

namespace {

// Index: the reason number of NetworkManager's state-reason enums.
constexpr std::array<uint32_t, 15> kReasonCodes = {
    kVpnFailed,            // 0 UNKNOWN
    kVpnFailed,            // 1 NONE
    kUserDisconnected,     // 2 USER_DISCONNECTED
    kDeviceDisconnected,   // 3 DEVICE_DISCONNECTED
    kServiceStopped,       // 4 SERVICE_STOPPED
    kIpConfigInvalid,      // 5 IP_CONFIG_INVALID
    kConnectTimeout,       // 6 CONNECT_TIMEOUT
    kPluginStartTimeout,   // 7 SERVICE_START_TIMEOUT
    kPluginStartFailed,    // 8 SERVICE_START_FAILED
    kNoSecrets,            // 9 NO_SECRETS
    kLoginFailed,          // 10 LOGIN_FAILED
    kEntryNotFound,        // 11 CONNECTION_REMOVED
    kDependencyFailed,     // 12 DEPENDENCY_FAILED
    kDeviceRealizeFailed,  // 13 DEVICE_REALIZE_FAILED
    kDeviceRemoved,        // 14 DEVICE_REMOVED
};

// Searched front to back by TextForCode. Each code appears once, so the order of the entries does
// not change any result.
constexpr std::pair<uint32_t, std::string_view> kTexts[] = {
    // What is missing, and where the fix is written down: it has to fit the
    // dialer's 100-byte buffer whole, so it names the README's section.
    {kAccessDenied,
     "拒绝访问。当前用户无权管理 VPN：需要本地桌面会话或 polkit 规则，见 "
     "README“远程和无会话用户”。"},
    {kConnectionBusy, "此 VPN 连接已在建立中。"},
    {kBufferTooSmall, "缓冲区太小，连接数超出了可列出的数目。"},
    {kEntryNotFound, "找不到此连接的 VPN 配置。"},
    {kDeviceDisconnected, "承载 VPN 的网络连接已断开。"},
    {kServiceStopped, "VPN 服务已停止，连接被关闭。"},
    {kUserDisconnected, "连接已被用户断开。"},
    {kDeviceRealizeFailed, "无法创建 VPN 隧道设备。"},
    {kNoAnswer, "NetworkManager 没有在规定时间内响应。"},
    {kNoBaseConnection, "没有可用的网络连接，无法建立 VPN 连接。"},
    {kDependencyFailed, "VPN 所依赖的网络连接失败。"},
    {kDeviceRemoved, "VPN 隧道设备已被移除。"},
    {kLoginFailed, "由于用户名或密码无效，访问被拒绝。"},
    {kNetworkManagerUnreachable, "无法连接到 NetworkManager 服务，请确认它正在运行。"},
    {kConnectTimeout, "等待 VPN 服务器响应时超时。"},
    {kIpConfigInvalid, "VPN 服务器分配的 IP 配置无效。"},
    {kPptpPluginMissing, "未安装 NetworkManager 的 PPTP 插件 (network-manager-pptp)。"},
    {kL2tpPluginMissing, "未安装 NetworkManager 的 L2TP 插件 (network-manager-l2tp)。"},
    {kSstpPluginMissing, "未安装 NetworkManager 的 SSTP 插件 (network-manager-sstp)。"},
    {kPluginStartTimeout, "VPN 插件启动超时。"},
    {kPluginStartFailed, "VPN 插件启动失败。"},
    {kNoSecrets, "没有提供 VPN 密码，无法进行身份验证。"},
    {kEntryInvalid, "VPN 配置无效：缺少协议或服务器地址格式错误。"},
    {kEntryRefused, "NetworkManager 拒绝了此 VPN 配置。"},
    {kVpnFailed, "无法建立 VPN 连接。"},
};

// The size test comes first, so that text.size() - tail.size() cannot wrap around when the tail is
// the longer of the two. An empty tail always matches.
bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Only the end of the service type counts. For example, "org.freedesktop.NetworkManager.sstp"
// gives 783. Any other type, including the empty default, gives the PPTP code.
uint32_t PluginMissingCode(std::string_view serviceType) {
    if (EndsWith(serviceType, ".l2tp")) {
        return kL2tpPluginMissing;
    }
    if (EndsWith(serviceType, ".sstp")) {
        return kSstpPluginMissing;
    }
    return kPptpPluginMissing;
}

}  // namespace

// Reasons 0-14 index kReasonCodes directly. Any larger number, such as 15, falls to kVpnFailed
// instead of reading past the table.
uint32_t CodeForReason(uint32_t reason) {
    return reason < kReasonCodes.size() ? kReasonCodes[reason] : kVpnFailed;
}

uint32_t CodeForDbusError(std::string_view errorName, std::string_view serviceType) {
    // These names mean the daemon or the bus itself is not there. They are checked before every
    // other rule.
    constexpr std::string_view kUnreachable[] = {
        "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
        "org.freedesktop.DBus.Error.NoServer",       "org.freedesktop.DBus.Error.Disconnected",
        "org.freedesktop.DBus.Error.UnknownObject",  "org.freedesktop.DBus.Error.UnknownMethod"};
    constexpr std::string_view kTimedOut[] = {"org.freedesktop.DBus.Error.NoReply",
                                              "org.freedesktop.DBus.Error.Timeout",
                                              "org.freedesktop.DBus.Error.TimedOut"};
    for (std::string_view name : kUnreachable) {
        if (errorName == name) {
            return kNetworkManagerUnreachable;
        }
    }
    for (std::string_view name : kTimedOut) {
        if (errorName == name) {
            return kNoAnswer;
        }
    }
    // The suffix tests catch a permission error of any interface, such as
    // "org.freedesktop.NetworkManager.PermissionDenied". A name already matched by the lists above
    // has returned before this test.
    if (EndsWith(errorName, ".PermissionDenied") || EndsWith(errorName, ".NotAuthorized") ||
        errorName == "org.freedesktop.DBus.Error.AccessDenied" ||
        errorName == "org.freedesktop.DBus.Error.AuthFailed" ||
        errorName == "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired") {
        return kAccessDenied;
    }
    // An unavailable connection is taken to mean that the plug-in of the profile's service type is
    // not installed. With no service type given, this reports the PPTP plug-in.
    if (errorName == "org.freedesktop.NetworkManager.ConnectionNotAvailable") {
        return PluginMissingCode(serviceType);
    }
    if (errorName == "org.freedesktop.NetworkManager.ConnectionAlreadyActive") {
        return kConnectionBusy;
    }
    if (errorName == "org.freedesktop.NetworkManager.UnknownConnection" ||
        errorName == "org.freedesktop.NetworkManager.UnknownDevice") {
        return kNoBaseConnection;
    }
    if (errorName == "org.freedesktop.NetworkManager.Settings.InvalidConnection" ||
        errorName == "org.freedesktop.NetworkManager.Settings.InvalidSetting" ||
        errorName == "org.freedesktop.NetworkManager.Settings.InvalidProperty" ||
        errorName == "org.freedesktop.DBus.Error.InvalidArgs") {
        return kEntryRefused;
    }
    // Any name not listed above, the empty name included, becomes the generic failure.
    return kVpnFailed;
}

std::string TextForCode(uint32_t code) {
    for (const auto& [known, text] : kTexts) {
        if (known == code) {
            return std::string(text);
        }
    }
    // A code without a text keeps its number, so code 42 yields the generic sentence with "42" in
    // it.
    return "VPN 连接出错，错误 " + std::to_string(code) + "。";
}

}  // namespace tamsor::platform::nm
