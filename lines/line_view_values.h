#pragma once
// The values that the line list view shares with the main window. They are read
// and written on the window thread only.
#include <string>

namespace tamsor::lines {

inline constexpr const char* kDynamicMode = "动态线路";
inline constexpr const char* kStaticMode = "静态线路";

struct LineViewValues {
    std::string lineMode;        // kDynamicMode or kStaticMode
    std::string lineFilter;      // the filter text last applied to the line list
    std::string chosenServer;    // the server host the next connect dials
    std::string chosenStaticIp;  // the static address of the chosen row
};

}  // namespace tamsor::lines
