#include "supervision/reconnect_rules.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "service/whole_number.h"

namespace tamsor::supervision {

int IntervalPeriodMs(const std::string& seconds) {
    const std::int64_t ms = std::int64_t{service::LeadingWholeNumber(seconds)} * 1000;
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<int>::max()));
}

std::string IntervalHint(const std::string& seconds) {
    return service::LeadingWholeNumber(seconds) >= kMinimumIntervalSeconds ? "" : kIntervalTooShort;
}

}  // namespace tamsor::supervision
