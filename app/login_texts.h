/*
 * Fixed texts of the sign-in window: its title, the two option captions, the prompts for a missing
 * account or password, the network status messages, the single-instance guard's name and message,
 * and one code string.
 */
#pragma once
// The sign-in window's own texts.

namespace tamsor::app::login_texts {

inline constexpr const char* kTitle = "Tamsor";
inline constexpr const char* kRememberCaption = "      记住密码";
inline constexpr const char* kAutoLoginCaption = "      自动登录";
inline constexpr const char* kEnterBoth = "请输入账号和密码！";
inline constexpr const char* kEnterAccount = "请输入账号！";
inline constexpr const char* kEnterPassword = "请输入密码！";
inline constexpr const char* kHttpsReachable = "HTTPS可以访问";
inline constexpr const char* kHttpsUnreachable = "HTTPS无法访问";
inline constexpr const char* kOffline = "访问网络失败，当前你的电脑可能无网络，请联网后再试";
inline constexpr const char* kGuardName = "Tamsor禁止程序重复运行";
inline constexpr const char* kAlreadyRunning = "程序已运行，请勿重复打开！";
inline constexpr const char* kSignInAccepted = "100";

}  // namespace tamsor::app::login_texts
