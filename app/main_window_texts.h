#pragma once
// The main window's own texts.

namespace tamsor::app {

inline constexpr const char* kExitPrompt = "确认退出程序吗？";
inline constexpr const char* kLogoutPrompt = "确认注销吗？";
inline constexpr const char* kCaption = "Tamsor";
inline constexpr const char* kDefaultLineName = "全国混播混合1";

}  // namespace tamsor::app
