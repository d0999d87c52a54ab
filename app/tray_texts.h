#pragma once
// The tray icon's menu texts.

namespace tamsor::app::tray_texts {

inline constexpr const char* kShowMainWindow = "显示主界面";
inline constexpr const char* kHideMainWindow = "隐藏主界面";
inline constexpr const char* kExit = "退出";

}  // namespace tamsor::app::tray_texts
