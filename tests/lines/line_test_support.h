/*
 * Builds catalogue reply texts from ReplyLine values and reads merged line lists back for
 * assertions. CatalogueText renders lines as the JSON object the parser reads, while Layout and
 * FindLine both walk a list through WalkLines and so see its lines in the order WalkLines visits
 * them.
 */
#pragma once
// Catalogue texts and list views for the line tests.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lines/line_records.h"

namespace tamsor::lines::testing {

struct ReplyLine {
    ReplyLine(std::string provinceText, std::string cityText, std::string domainText,
              std::string ispText, std::int32_t statusCode = 0, std::string ipText = {})
        : province(std::move(provinceText)),
          city(std::move(cityText)),
          domain(std::move(domainText)),
          isp(std::move(ispText)),
          status(statusCode),
          ip(std::move(ipText)) {}
    std::string province;
    std::string city;
    std::string domain;
    std::string isp;
    std::int32_t status = 0;
    std::string ip;
};

// A catalogue reply as the service writes it.
inline std::string CatalogueText(const std::vector<ReplyLine>& lines, int code = 200) {
    // Each text is pasted in as it stands, with no escaping, so the reply stays valid JSON only
    // while no text holds a quote or a backslash.
    std::string text = "{\"code\": " + std::to_string(code) + ", \"data\": [";
    for (size_t i = 0; i < lines.size(); ++i) {
        const ReplyLine& l = lines[i];
        // The separator goes before every element but the first, so two lines give {...}, {...}
        // and an empty vector gives an empty data array.
        text += (i ? ", " : "") + std::string("{\"province\": \"") + l.province +
                "\", \"city\": \"" + l.city + "\", \"domain\": \"" + l.domain + "\", \"isp\": \"" +
                l.isp + "\", \"status\": " + std::to_string(l.status) + ", \"ip\": \"" + l.ip +
                "\"}";
    }
    return text + "]}";
}

// Every line of a list as "province/domain:status", in list order.
inline std::vector<std::string> Layout(LineList& list) {
    std::vector<std::string> rows;
    WalkLines(list, [&](const LineGroup&, const LineRecord& line) {
        rows.push_back(line.province + "/" + line.domain + ":" + std::to_string(line.status));
    });
    return rows;
}

inline const LineRecord* FindLine(LineList& list, const std::string& domain) {
    const LineRecord* found = nullptr;
    WalkLines(list, [&](const LineGroup&, const LineRecord& line) {
        // The !found check keeps the first match in walk order when several lines share a domain;
        // later ones are passed over, and nullptr is returned when none matches.
        if (!found && line.domain == domain) {
            found = &line;
        }
    });
    return found;
}

}  // namespace tamsor::lines::testing
