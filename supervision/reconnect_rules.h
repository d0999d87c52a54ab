#pragma once
// The reconnect policies' texts and rules, without any window.
#include <string>

namespace tamsor::supervision {

inline constexpr const char* kAutoReconnectStatus = "检测到异常掉线，开始自动重连...";
inline constexpr const char* kAutoReconnectAddress = "异常掉线重连中...";
inline constexpr const char* kScheduledReconnectText = "定时重连中...";
inline constexpr const char* kIntervalTooShort = "定时重连不能小于15秒";

// The drop watcher's period while automatic reconnect is on.
inline constexpr int kAutoReconnectPeriodMs = 5000;
// The shortest interval the user may switch the scheduled reconnect on with.
inline constexpr int kMinimumIntervalSeconds = 15;
// From the last edit of the interval to its hint.
inline constexpr int kIntervalHintDelayMs = 1000;

// After a failed automatic redial: the pause before the next one grows with each
// failure in a row (2, 4, 8 ... seconds), up to a minute.
inline constexpr int kRetryFirstPauseSeconds = 2;
inline constexpr int kRetryLongestPauseSeconds = 60;
int RetryPauseSeconds(int failuresInARow);
// The status while the next automatic redial waits.
std::string RetryStatusText(int failuresInARow, int pauseSeconds);
// A dial's status that is a refusal of the account: redialling it again would
// only get the account locked.
bool IsLoginRefusal(const std::string& status);

// The scheduled reconnect's period for an interval as typed: its leading whole
// number in seconds, in milliseconds. An interval too long for a timer is cut to
// the longest one; 0 or less leaves the timer stopped.
int IntervalPeriodMs(const std::string& seconds);

// The hint under the interval box for an interval as typed: empty from 15 up.
std::string IntervalHint(const std::string& seconds);

}  // namespace tamsor::supervision
