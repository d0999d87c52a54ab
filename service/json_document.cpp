#include "service/json_document.h"

#include <algorithm>
#include <string>
#include <vector>

#include "service/json_values.h"

namespace tamsor::service {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One step of a path: a member name, or an element index written in brackets.
struct PathStep {
    std::string_view name;
    bool isIndex = false;
    size_t index = 0;
};

// Reads the next step at `pos`. A name runs to the next "." or "["; an index is
// decimal digits between brackets. False for anything else (empty names, "a..b",
// "[x]", a trailing ".").
bool NextStep(std::string_view path, size_t& pos, bool first, PathStep& step) {
    if (pos < path.size() && path[pos] == '[') {
        size_t close = path.find(']', pos);
        if (close == std::string_view::npos || close == pos + 1) {
            return false;
        }
        size_t index = 0;
        for (size_t i = pos + 1; i < close; ++i) {
            char c = path[i];
            if (c < '0' || c > '9') {
                return false;
            }
            if (index > (SIZE_MAX - 9) / 10) {
                index = SIZE_MAX;  // beyond every array: reads as missing
            } else {
                index = index * 10 + static_cast<size_t>(c - '0');
            }
        }
        step = {path.substr(pos + 1, close - pos - 1), true, index};
        pos = close + 1;
        return true;
    }
    if (!first) {
        if (pos >= path.size() || path[pos] != '.') {
            return false;
        }
        ++pos;
    }
    size_t end = path.find_first_of(".[]", pos);
    if (end == std::string_view::npos) {
        end = path.size();
    }
    if (end == pos) {
        return false;
    }
    step = {path.substr(pos, end - pos), false, 0};
    pos = end;
    return true;
}

// One step from `from`; nothing when the member or element is absent.
std::optional<element> Step(const element& from, const PathStep& step) {
    if (from.type() == element_type::OBJECT) {
        simdjson::dom::object object;
        if (from.get_object().get(object) != simdjson::SUCCESS) {
            return std::nullopt;
        }
        // An index on an object names the member of that number, as in a script.
        if (step.isIndex) {
            return MemberOf(object, std::to_string(step.index));
        }
        return MemberOf(object, step.name);
    }
    if (from.type() == element_type::ARRAY && step.isIndex) {
        simdjson::dom::array array;
        if (from.get_array().get(array) != simdjson::SUCCESS) {
            return std::nullopt;
        }
        element value;
        if (array.at(step.index).get(value) != simdjson::SUCCESS) {
            return std::nullopt;
        }
        return value;
    }
    return std::nullopt;
}

int MemberCount(const element& value) {
    if (value.type() == element_type::ARRAY) {
        simdjson::dom::array array;
        if (value.get_array().get(array) != simdjson::SUCCESS) {
            return 0;
        }
        return static_cast<int>(array.size());
    }
    if (value.type() == element_type::OBJECT) {
        simdjson::dom::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS) {
            return 0;
        }
        // Repeated keys are one member. Counted by sorting rather than in a hash
        // table, whose fixed hash would let a reply choose keys that all collide.
        std::vector<std::string_view> keys;
        for (auto field : object) {
            keys.push_back(field.key);
        }
        std::sort(keys.begin(), keys.end());
        return static_cast<int>(std::unique(keys.begin(), keys.end()) - keys.begin());
    }
    return 0;
}

}  // namespace

JsonDocument::JsonDocument() {
    Init();
}

JsonDocument::JsonDocument(simdjson::dom::parser& parser) : parser_(&parser) {
    Init();
}

bool JsonDocument::Init() {
    return Parse("{}");
}

bool JsonDocument::Parse(std::string_view text) {
    return ParseText(text, true);
}

bool JsonDocument::ParseString(const std::string& text) {
    // The parser reads up to SIMDJSON_PADDING bytes past the end; the string's
    // spare capacity is memory of its own, so no padded copy is needed.
    return ParseText(text, text.capacity() - text.size() < simdjson::SIMDJSON_PADDING);
}

bool JsonDocument::ParseText(std::string_view text, bool copy) {
    root_.reset();
    // The engine the replies were written for reads a byte-order mark as white space.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    element value;
    if (parser_->parse(text.data(), text.size(), copy).get(value) != simdjson::SUCCESS) {
        return false;
    }
    if (value.type() == element_type::NULL_VALUE) {
        return false;
    }
    root_ = value;
    return true;
}

JsonDocument::Located JsonDocument::Locate(std::string_view path, bool rootPath) const {
    if (!root_) {
        // Nothing parsed reads like a null document.
        return {path.empty() && rootPath ? Lookup::Missing : Lookup::Broken, {}};
    }
    if (path.empty()) {
        if (!rootPath) {
            return {};
        }
        return {Lookup::Found, *root_};
    }
    if (path.front() == '[' && !rootPath) {
        return {};
    }
    std::optional<element> current = *root_;
    size_t pos = 0;
    bool first = true;
    while (pos < path.size()) {
        PathStep step;
        if (!NextStep(path, pos, first, step)) {
            return {};
        }
        first = false;
        // Stepping on from a missing or null value cannot be done.
        if (!current || current->type() == element_type::NULL_VALUE) {
            return {};
        }
        current = Step(*current, step);
    }
    if (!current) {
        return {Lookup::Missing, {}};
    }
    return {Lookup::Found, *current};
}

double JsonDocument::GetNumber(std::string_view path) const {
    Located located = Locate(path, false);
    if (located.lookup != Lookup::Found) {
        return 0;
    }
    return NumberOf(located.value).value_or(0);
}

std::int32_t JsonDocument::GetInteger(std::string_view path) const {
    return TruncateToInt32(GetNumber(path));
}

std::string JsonDocument::GetText(std::string_view path) const {
    Located located = Locate(path, true);
    if (located.lookup != Lookup::Found) {
        return {};
    }
    return TextOf(located.value);
}

int JsonDocument::GetCount(std::string_view path) const {
    Located located = Locate(path, true);
    // GetCount alone accepts the empty path, but not a leading element.
    if (!path.empty() && path.front() == '[') {
        return 0;
    }
    switch (located.lookup) {
        case Lookup::Found:
            return located.value.type() == element_type::NULL_VALUE ? -2
                                                                    : MemberCount(located.value);
        case Lookup::Missing:
            return -2;
        case Lookup::Broken:
            break;
    }
    return 0;
}

void JsonDocument::Destroy() {
    root_.reset();
    *parser_ = simdjson::dom::parser();
}

}  // namespace tamsor::service
