#pragma once
// The values that the main window's handlers share. They are read and written on
// the window thread only.
#include <string>

namespace tamsor::lines {

inline constexpr const char* kDynamicMode = "动态线路";
inline constexpr const char* kStaticMode = "静态线路";

struct MainWindowValues {
    std::string lineMode;        // kDynamicMode or kStaticMode
    std::string lineFilter;      // the filter text last applied to the line list
    std::string protocol;        // "PPTP", "L2TP" or "SSTP"
    std::string chosenServer;    // the server host the next connect dials
    std::string chosenStaticIp;  // the static address of the chosen row
    std::string confirmPrompt;   // the question the confirm window shows
};

}  // namespace tamsor::lines
