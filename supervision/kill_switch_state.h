#pragma once
// The kill-switch's values and rules, without any window: when the watcher may
// fire, what it writes, and the two adapter operations it needs.
#include <string>
#include <vector>

#include "platform/adapters/adapters.h"
#include "platform/blocking/network_block.h"

namespace tamsor::supervision {

inline constexpr const char* kFiredStatusHead = "检测到异常掉线，已禁止网卡：";
inline constexpr const char* kFiredStatusTail = " 请恢复网卡后再连接";
inline constexpr const char* kFiredAddressText = "异常掉线已经禁用网卡";
// A cut that did not take: the adapter's name and why, in the fired text's style.
inline constexpr const char* kCutFailedHead = "检测到异常掉线，但无法禁止网卡：";
inline constexpr const char* kRestoredHead = "已恢复网卡：";
inline constexpr const char* kRestoreFailedHead = "无法恢复网卡：";
// Why an adapter is not as asked.
inline constexpr const char* kAdapterMissing = "网卡不存在";
inline constexpr const char* kAdapterRefused = "系统拒绝";
inline constexpr const char* kAdapterUnknown = "无法读取网卡状态";
inline constexpr const char* kAdapterUnchanged = "网卡状态未改变";
// Enabled, while the back end could not bring all of the rest back (routes).
inline constexpr const char* kAdapterPartlyRestored = "部分设置未恢复";
// The blocking mode: the picker's first row, and what it says and shows.
inline constexpr const char* kBlockAllRow = "全部网络（推荐）";
inline constexpr const char* kBlockUnavailable = "全部网络不可用：需要NetworkManager";
inline constexpr const char* kBlockFiredStatus =
    "检测到异常掉线，已阻断隧道外的全部网络 可重新连接或恢复网卡";
inline constexpr const char* kBlockFiredAddressText = "异常掉线已经阻断网络";
inline constexpr const char* kBlockFailedHead = "检测到异常掉线，但无法阻断网络：";
inline constexpr const char* kBlockLeftStatus = "隧道外的网络仍被阻断 请点击恢复网卡解除";
inline constexpr const char* kBlockLifted = "已解除网络阻断";
inline constexpr const char* kBlockLiftFailedHead = "无法解除网络阻断：";
// The watcher's period while the kill-switch is armed.
inline constexpr int kWatchPeriodMs = 5000;
// From a drop's hang-up to its cut, so the dialer has let go of the adapter.
inline constexpr int kHangUpSettleMs = 10;

// Process-wide, held as text like every flag of the program.
struct KillSwitchValues {
    std::string armed;     // "yes" while armed; "no", or empty before anything set it
    std::string adapter;   // the friendly name of the adapter to disable
    std::string disabled;  // "yes" once fired; "no" after a restore or a disarm
    // "yes": a drop blocks every network but the tunnel's way in place of
    // disabling the adapter, which is then not used.
    std::string blockAll;
};

enum class KillSwitchState { Off, Armed, Fired };

KillSwitchState StateOf(const KillSwitchValues& values);

// An armed kill-switch with an adapter, or blocking all networks, that has not
// fired yet looks for a drop.
bool ShouldWatch(const KillSwitchValues& values);

// What switching an adapter off or on left, read back from the back end.
struct AdapterAdminResult {
    bool done = false;  // the adapter is now down (off) or up (on), as asked
    std::string why;    // why not; or, when done, what was left undone; else empty
};

// The status text when it fires: the adapter's name between the two parts.
std::string FiredStatusText(const std::string& adapter);
// The status text when a drop was seen but the adapter stays up.
std::string CutFailedStatusText(const std::string& adapter, const std::string& why);
// The status text after the restore label: what it did, or why it could not.
std::string RestoreStatusText(const std::string& adapter, const AdapterAdminResult& result);

// The status text when a drop was seen in the blocking mode: blocked, or why not.
std::string BlockStatusText(bool blocked, const std::string& why);
// The status text after lifting the block.
std::string LiftStatusText(const platform::BlockResult& result);

// The machine's adapters in the order the system reports them.
std::vector<platform::AdapterInfo> EnumerateAdapters(platform::Adapters& adapters);

// Switches the named adapter off or on, then asks the back end whether it is so:
// an adapter that is gone, a refusal or a back end that does not answer is not
// done, with the reason.
AdapterAdminResult SetAdapterAdmin(platform::Adapters& adapters, const std::string& name,
                                   bool enable);

}  // namespace tamsor::supervision
