/*
 * Turns the typed interval into a timer period and a hint, and builds the automatic reconnect's
 * growing retry pause, its status text and the account-refusal test.
 */
#include "supervision/reconnect_rules.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "service/whole_number.h"
#include "vpn/dialer_texts.h"

namespace tamsor::supervision {

int IntervalPeriodMs(const std::string& seconds) {
    // Multiplying in 64 bits avoids int overflow; the clamp maps negatives to 0 and huge values to
    // the int maximum, so 30 gives 30000.
    const std::int64_t ms = std::int64_t{service::LeadingWholeNumber(seconds)} * 1000;
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<int>::max()));
}

std::string IntervalHint(const std::string& seconds) {
    return service::LeadingWholeNumber(seconds) >= kMinimumIntervalSeconds ? "" : kIntervalTooShort;
}

int RetryPauseSeconds(int failuresInARow) {
    int seconds = kRetryFirstPauseSeconds;
    // Doubles once per earlier failure and stops at the cap, so large counts cannot overflow: 6
    // failures run 2, 4, 8, 16, 32, 64, then cut to 60.
    for (int failure = 1; failure < failuresInARow && seconds < kRetryLongestPauseSeconds;
         ++failure) {
        seconds *= 2;
    }
    return std::min(seconds, kRetryLongestPauseSeconds);
}

std::string RetryStatusText(int failuresInARow, int pauseSeconds) {
    return "自动重连第" + std::to_string(failuresInARow) + "次失败，" +
           std::to_string(pauseSeconds) + "秒后重试...";
}

bool IsLoginRefusal(const std::string& status) {
    // Matches the prefix followed by 691 anywhere in the status text.
    return status.find(std::string(vpn::kErrorCodePrefix) + "691") != std::string::npos;
}

}  // namespace tamsor::supervision
