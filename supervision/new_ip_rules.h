#pragma once
// The new-IP check's settings, texts and decision, without any window.
#include <cstddef>
#include <cstdint>
#include <string>

#include "service/settings.h"

namespace tamsor::supervision {

// A section of its own, so that older copies read the settings file as before.
inline constexpr service::SettingKey kEnsureNewIp{"IpHistory", "EnsureNewIp"};        // "0"/"1"
inline constexpr service::SettingKey kCompareLast{"IpHistory", "CompareLast"};        // addresses
inline constexpr service::SettingKey kCompareMinutes{"IpHistory", "CompareMinutes"};  // minutes

inline constexpr std::size_t kDefaultCompareLast = 5;
inline constexpr std::int64_t kDefaultCompareMinutes = 60;
// Redials in a row that the check makes after a switch brought a used address.
inline constexpr int kMaxNewIpRedials = 3;

inline constexpr const char* kRepeatedIpStatus = "IP重复，重新切换中...";
inline constexpr const char* kNoNewIpStatus = "重拨3次仍未获得新IP";

// The addresses a new one is compared with: the `last` newest, and every one
// shown within `minutes`; an address in either counts as used.
struct CompareWindow {
    std::size_t last = kDefaultCompareLast;
    std::int64_t minutes = kDefaultCompareMinutes;
};

// The window as set; a value that is not a whole number from 0 up takes its
// default, and very large ones are cut (a week, 10000 addresses).
CompareWindow ReadCompareWindow(const service::Settings& settings);

enum class NewIpStep {
    Accept,  // nothing to do
    Redial,  // a used address: dial again
    GiveUp,  // a used address after the last allowed redial
};

// What to do about an address a redial brought. `redialsSoFar`: the check's own
// redials since the switch that started the run.
NewIpStep DecideNewIp(bool optionOn, bool byRedial, bool used, int redialsSoFar);

}  // namespace tamsor::supervision
