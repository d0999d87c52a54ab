#include "lines/parse_lines.h"

#include <string>
#include <unordered_map>

#include "service/json_document.h"
#include "service/json_values.h"

namespace tamsor::lines {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

void LowerCaseAscii(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

// One line from one element of "data", reading the members in one pass; a member
// that repeats takes its last value, as a lookup by name would. An element that is
// not an object has none of the members.
LineRecord ReadLine(const std::optional<element>& value, LineKind kind) {
    LineRecord line;
    simdjson::dom::object object;
    if (!value || value->get_object().get(object) != simdjson::SUCCESS) {
        return line;
    }
    for (auto field : object) {
        const std::string_view key = field.key;
        if (key == "province") {
            line.province = service::TextOf(field.value);
        } else if (key == "city") {
            line.city = service::TextOf(field.value);
        } else if (key == "domain") {
            line.domain = service::TextOf(field.value);
        } else if (key == "isp") {
            line.isp = service::TextOf(field.value);
        } else if (key == "status") {
            line.status = service::TruncateToInt32(service::NumberOf(field.value).value_or(0));
        } else if (key == "ip" && kind == LineKind::Static) {
            line.ip = service::TextOf(field.value);
        }
    }
    LowerCaseAscii(line.domain);
    return line;
}

// Puts lines into their province's group, appending groups as provinces appear.
class Grouper {
public:
    void Add(LineRecord line) {
        if (previous_ >= groups_.size() || groups_[previous_].province != line.province) {
            auto [it, added] = indexOf_.try_emplace(line.province, groups_.size());
            if (added) {
                groups_.push_back(LineGroup{line.province, {}});
            }
            previous_ = it->second;
        }
        groups_[previous_].lines.push_back(std::move(line));
        ++count_;
    }
    ParsedLines Take() { return {std::move(groups_), count_}; }

private:
    std::vector<LineGroup> groups_;
    std::unordered_map<std::string, size_t> indexOf_;
    size_t previous_ = 0;
    int count_ = 0;
};

}  // namespace

ParsedLines ParseLines(std::string_view text, LineKind kind) {
    service::JsonDocument document;
    if (!document.Parse(text)) {
        return {};
    }
    const int count = document.GetCount("data");
    if (count <= 0) {
        return {};
    }
    const element data = document.Locate("data", false).value;
    Grouper grouper;
    auto take = [&](const std::optional<element>& value) {
        LineRecord line = ReadLine(value, kind);
        if (line.status != kStatusAbandoned) {
            grouper.Add(std::move(line));
        }
    };
    simdjson::dom::array array;
    simdjson::dom::object object;
    if (data.get_array().get(array) == simdjson::SUCCESS) {
        for (element value : array) {
            take(value);
        }
    } else if (data.get_object().get(object) == simdjson::SUCCESS) {
        // "data" as an object is read the way an index path reads it: members
        // "0" to count - 1, a repeated key taking its last value.
        std::unordered_map<std::string_view, element> members;
        for (auto field : object) {
            members.insert_or_assign(field.key, field.value);
        }
        for (int i = 0; i < count; ++i) {
            auto found = members.find(std::to_string(i));
            take(found == members.end() ? std::nullopt : std::optional<element>(found->second));
        }
    }
    return grouper.Take();
}

}  // namespace tamsor::lines
