#pragma once
// The kill-switch's values and rules, without any window: when the watcher may
// fire, what it writes, and the two adapter operations it needs.
#include <string>
#include <vector>

#include "platform/adapters/adapters.h"

namespace tamsor::supervision {

inline constexpr const char* kFiredStatusHead = "检测到异常掉线，已禁止网卡：";
inline constexpr const char* kFiredStatusTail = " 请恢复网卡后再连接";
inline constexpr const char* kFiredAddressText = "异常掉线已经禁用网卡";
// The watcher's period while the kill-switch is armed.
inline constexpr int kWatchPeriodMs = 5000;

// Process-wide, held as text like every flag of the program.
struct KillSwitchValues {
    std::string armed;     // "yes" while armed; "no", or empty before anything set it
    std::string adapter;   // the friendly name of the adapter to disable
    std::string disabled;  // "yes" once fired; "no" after a restore or a disarm
};

enum class KillSwitchState { Off, Armed, Fired };

KillSwitchState StateOf(const KillSwitchValues& values);

// An armed kill-switch with an adapter that it has not disabled yet looks for a drop.
bool ShouldWatch(const KillSwitchValues& values);

// The status text when it fires: the adapter's name between the two parts.
std::string FiredStatusText(const std::string& adapter);

// The machine's adapters in the order the system reports them.
std::vector<platform::AdapterInfo> EnumerateAdapters(platform::Adapters& adapters);

// Switches the named adapter off or on. The result is not acted on: without the
// right to administer the network, the adapter simply stays as it was.
void SetAdapterAdmin(platform::Adapters& adapters, const std::string& name, bool enable);

}  // namespace tamsor::supervision
