#pragma once
// The settings file: where it is, its keys (one section each), and
// reads and writes that go straight to the file. Nothing is cached: each reader
// reads its key when it needs it and each change is written at once.
#include <array>
#include <string>
#include <string_view>

#include "platform/system/configuration.h"
#include "platform/system/profile_file.h"
#include "platform/system/system_services.h"

namespace tamsor::service {

struct SettingKey {
    std::string_view section;
    std::string_view key;
};

inline constexpr std::string_view kSettingsFileName = "Tamsor.INI";

// One section with one key per setting; flags hold "yes" or "no".

// restore account and password at start
inline constexpr SettingKey kRememberPassword{"记住密码", "JiZhu"};
// account name last typed
inline constexpr SettingKey kAccount{"帐号", "User"};
// never written by Settings::Write: the password lives in the secret store
inline constexpr SettingKey kPassword{"密码", "Password"};
// sign in by itself at start
inline constexpr SettingKey kAutoSignIn{"自动登录", "AutoLogin"};
// "PPTP", "L2TP" or "SSTP"
inline constexpr SettingKey kProtocol{"连接方式", "XieYi"};
// server host of the selected line
inline constexpr SettingKey kServer{"服务器", "Server"};
// display name of the selected line
inline constexpr SettingKey kServerName{"服务器名称", "ServerName"};
// dynamic or static lines
inline constexpr SettingKey kLineMode{"线路模式", "XianLu"};
// hide the main window once connected
inline constexpr SettingKey kMinimiseAfterConnect{"连接成功是否自动最小化", "Autozuixiaohua"};
// reconnect on a fixed interval
inline constexpr SettingKey kScheduledReconnect{"是否定时重连", "TimerReconnection"};
// that interval in whole seconds, as text
inline constexpr SettingKey kScheduledReconnectSeconds{"定时重连秒数", "ReconnectionInterval"};
// start with the user's session
inline constexpr SettingKey kStartWithSystem{"是否开机启动", "AutoStart"};
// disable an adapter on a drop
inline constexpr SettingKey kKillSwitch{"是否掉线禁用网卡", "JingYongWangKa"};
// the adapter to disable
inline constexpr SettingKey kKillSwitchAdapter{"掉线要禁用的网卡名称", "WangKaName"};
// on a drop, block every network but the tunnel's in place of the adapter
inline constexpr SettingKey kKillSwitchBlockAll{"掉线阻断全部网络", "ZuDuanQuanBuWangLuo"};
// reconnect automatically on a drop
inline constexpr SettingKey kAutoReconnect{"掉线自动重连", "AutoReconnection"};
// hold IPv6 inside the tunnel while connected; on unless "no"
inline constexpr SettingKey kBlockIpv6Leak{"阻止IPv6泄漏", "ZuZhiIPv6XieLou"};

inline constexpr std::array<SettingKey, 17> kAllSettingKeys{kRememberPassword,
                                                            kAccount,
                                                            kPassword,
                                                            kAutoSignIn,
                                                            kProtocol,
                                                            kServer,
                                                            kServerName,
                                                            kLineMode,
                                                            kMinimiseAfterConnect,
                                                            kScheduledReconnect,
                                                            kScheduledReconnectSeconds,
                                                            kStartWithSystem,
                                                            kKillSwitch,
                                                            kKillSwitchAdapter,
                                                            kKillSwitchBlockAll,
                                                            kAutoReconnect,
                                                            kBlockIpv6Leak};

// `folder` with a "/" appended when it does not end in one, followed by
// kSettingsFileName.
std::string SettingsPathIn(std::string folder);

// The settings file of older versions: in the temporary-files directory as the
// system reports it.
std::string SettingsPath(platform::TempDirectory& tempDirectory);

// Where the settings file lives: in `config.settingsHome`, which is created when
// missing and takes over a file left at the old place once (a file already at
// the new place is never overwritten); in the temporary-files directory when the
// configuration names no folder.
std::string PrepareSettingsPath(const platform::Configuration& config,
                                platform::TempDirectory& tempDirectory);

// A flag is set only when it is exactly "yes".
bool IsYes(const std::string& flag);
// A flag that is on by default is off only when it is exactly "no".
bool IsNotNo(const std::string& flag);

class Settings {
public:
    Settings(platform::ProfileFile& file, std::string path);

    const std::string& Path() const { return path_; }

    // The value, empty when the file, section or key is absent.
    std::string Read(SettingKey key) const;

    // Writes at once; false when it could not be written. kPassword is refused:
    // a password is never put into the file.
    bool Write(SettingKey key, const std::string& value);

    // Blanks kPassword ("Password=") once a password found there has been moved
    // elsewhere; the only write that key ever gets.
    bool ClearStoredPassword();

private:
    platform::ProfileFile& file_;
    std::string path_;
};

}  // namespace tamsor::service
