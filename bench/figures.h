#pragma once
// The summary of a benchmark program: one line per figure with its ratio to its
// anchor and its target, printed after the table, with the machine's load
// average so that a figure taken on a busy machine can be told apart.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace tamsor::bench {

struct Figure {
    std::string value;   // "12.3 ms"
    double ratio = 0;    // value / anchor
    std::string anchor;  // "plain simdjson parse 5.8 ms"
    double target = 0;   // the ratio not to exceed
};

// Figures by name, in name order; a later run of a benchmark replaces its
// figure (Google Benchmark calls a benchmark again for its final run).
inline std::map<std::string, Figure>& Figures() {
    static std::map<std::string, Figure> figures;
    return figures;
}

inline std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string oneMinute;
    file >> oneMinute;
    return oneMinute.empty() ? "?" : oneMinute;
}

inline std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// 100000 as "100,000".
inline std::string Grouped(long long number) {
    std::string digits = std::to_string(number);
    for (size_t at = digits.size(); at > 3 && digits[at - 4] != '-'; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

inline void PrintFigures() {
    const std::string load = LoadAverage();
    for (const auto& [name, figure] : Figures()) {
        std::printf("%s: %s (%s× %s), target ≤ %s× — %s [load %s]\n", name.c_str(),
                    figure.value.c_str(), Fixed(figure.ratio, 2).c_str(), figure.anchor.c_str(),
                    Fixed(figure.target, 1).c_str(),
                    figure.ratio <= figure.target ? "met" : "MISSED", load.c_str());
    }
    std::fflush(stdout);
}

}  // namespace tamsor::bench
