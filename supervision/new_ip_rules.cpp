/*
 * Reads the compare window's two settings as bounded whole numbers and holds the window-free rule
 * that turns option, redial origin, repeat test and redial count into one step.
 */
#include "supervision/new_ip_rules.h"

#include <charconv>

namespace tamsor::supervision {

namespace {

std::int64_t WholeNumber(const std::string& text, std::int64_t fallback, std::int64_t most) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Empty text, letters, trailing text such as "12a", or a negative such as "-3" all take the
    // fallback.
    if (text.empty() || error == std::errc::invalid_argument || stop != end || value < 0) {
        return fallback;
    }
    // A number too large to parse or above the cap becomes the cap: "20000" addresses gives 10000.
    return error == std::errc::result_out_of_range || value > most ? most : value;
}

}  // namespace

CompareWindow ReadCompareWindow(const service::Settings& settings) {
    CompareWindow window;
    window.last = static_cast<std::size_t>(WholeNumber(
        settings.Read(kCompareLast), static_cast<std::int64_t>(kDefaultCompareLast), 10000));
    window.minutes =
        WholeNumber(settings.Read(kCompareMinutes), kDefaultCompareMinutes, 7 * 24 * 60);
    return window;
}

NewIpStep DecideNewIp(bool optionOn, bool byRedial, bool used, int redialsSoFar) {
    if (!optionOn || !byRedial || !used) {
        return NewIpStep::Accept;
    }
    // Redial counts 0, 1 and 2 give Redial; the fourth repeat in a row, at count 3, gives GiveUp.
    return redialsSoFar < kMaxNewIpRedials ? NewIpStep::Redial : NewIpStep::GiveUp;
}

}  // namespace tamsor::supervision
