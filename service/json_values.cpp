/*
 * Converts parsed JSON values to numbers and text the way a script engine would. Numbers print
 * through ScriptNumberText, 32-bit conversion wraps modulo 2^32, and member lookup takes the last
 * of repeated keys. TextOf builds on NumberOf and ScriptNumberText. None of them fail; they give
 * nothing, 0 or empty text instead.
 */
#include "service/json_values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tamsor::service {

std::string ScriptNumberText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    // Equal for both +0 and -0, so negative zero prints as "0" without a sign.
    if (value == 0) {
        return "0";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    std::string sign = value < 0 ? "-" : "";
    // Shortest round-trip digits in scientific form: "d.ddde+XX".
    char buffer[64];
    // The absolute value is converted so the sign is handled once, outside the digit logic.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific);
    if (error != std::errc()) {
        return "NaN";
    }
    std::string_view scientific(buffer, static_cast<size_t>(end - buffer));
    size_t ePos = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, ePos)) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    // The exponent text keeps its sign, e.g. "+02" or "-07", which atoi reads as 2 or -7.
    int exponent = std::atoi(std::string(scientific.substr(ePos + 1)).c_str());
    // The value is 0.digits * 10^n.
    const int k = static_cast<int>(digits.size());
    // For 123.45, digits "12345" give k = 5 and n = 3, so the second branch yields "123.45"; 100
    // gives "1", k = 1, n = 3, padded to "100".
    const int n = exponent + 1;
    std::string text;
    if (k <= n && n <= 21) {
        text = digits + std::string(static_cast<size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        text =
            digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 0.000001 has n = -5 and gives "0.000001"; 1e-7 has n = -6 and falls through to exponent
        // form.
        text = "0." + std::string(static_cast<size_t>(-n), '0') + digits;
    } else {
        // Exponent form puts one digit before the point: 1e21 has n = 22 and prints "1e+21", and
        // 1.5e-7 prints "1.5e-7".
        const int shown = n - 1;
        text = digits.substr(0, 1);
        if (k > 1) {
            text += '.';
            text += digits.substr(1);
        }
        text += shown < 0 ? "e-" : "e+";
        text += std::to_string(std::abs(shown));
    }
    return sign + text;
}

std::int32_t TruncateToInt32(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    constexpr double kTwo32 = 4294967296.0;
    // fmod keeps the sign, so negatives are shifted into [0, 2^32) before the unsigned cast: -1.5
    // truncates to -1, becomes 4294967295 and reads as -1; 4294967297 gives 1.
    double wrapped = std::fmod(std::trunc(value), kTwo32);
    if (wrapped < 0) {
        wrapped += kTwo32;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(wrapped));
}

std::optional<double> NumberOf(const simdjson::dom::element& value) {
    switch (value.type()) {
        case simdjson::dom::element_type::INT64:
        case simdjson::dom::element_type::UINT64:
        case simdjson::dom::element_type::DOUBLE: {
            double number = 0;
            if (value.get_double().get(number) != simdjson::SUCCESS) {
                return std::nullopt;
            }
            return number;
        }
        default:
            return std::nullopt;
    }
}

std::string TextOf(const simdjson::dom::element& value) {
    if (value.type() == simdjson::dom::element_type::STRING) {
        std::string_view text;
        if (value.get_string().get(text) == simdjson::SUCCESS) {
            return std::string(text);
        }
        return {};
    }
    if (auto number = NumberOf(value)) {
        return ScriptNumberText(*number);
    }
    return {};
}

std::optional<simdjson::dom::element> MemberOf(const simdjson::dom::object& object,
                                               std::string_view key) {
    std::optional<simdjson::dom::element> found;
    // Scans every field rather than stopping at the first match, so in {"a":1,"a":2} key "a"
    // yields 2.
    for (auto field : object) {
        if (field.key == key) {
            found = field.value;
        }
    }
    return found;
}

}  // namespace tamsor::service
