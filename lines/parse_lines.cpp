#include "lines/parse_lines.h"

#include <string>
#include <unordered_map>

#include "lines/kept_parser.h"
#include "platform/system/ascii_case.h"
#include "service/json_document.h"
#include "service/json_values.h"

namespace tamsor::lines {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The members of one element of "data" as read, viewing the reply's own text;
// a number read as text is held in `numbers` so that its view stays valid.
struct LineFields {
    enum Text { kProvince, kCity, kDomain, kIsp, kIp, kTextCount };
    std::string_view text[kTextCount];
    std::string numbers[kTextCount];
    std::int32_t status = kStatusNormal;
};

void ReadText(const element& value, LineFields& fields, LineFields::Text which) {
    std::string_view view;
    if (value.type() == element_type::STRING && value.get_string().get(view) == simdjson::SUCCESS) {
        fields.text[which] = view;
        return;
    }
    fields.numbers[which] = service::TextOf(value);
    fields.text[which] = fields.numbers[which];
}

// Reads the members in one pass; a member that repeats takes its last value, as a
// lookup by name would. An element that is not an object has none of the members.
void ReadFields(const std::optional<element>& value, LineKind kind, LineFields& fields) {
    fields.text[LineFields::kProvince] = fields.text[LineFields::kCity] = {};
    fields.text[LineFields::kDomain] = fields.text[LineFields::kIsp] = {};
    fields.text[LineFields::kIp] = {};
    fields.status = kStatusNormal;
    simdjson::dom::object object;
    if (!value || value->get_object().get(object) != simdjson::SUCCESS) {
        return;
    }
    for (auto field : object) {
        const std::string_view key = field.key;
        if (key == "province") {
            ReadText(field.value, fields, LineFields::kProvince);
        } else if (key == "city") {
            ReadText(field.value, fields, LineFields::kCity);
        } else if (key == "domain") {
            ReadText(field.value, fields, LineFields::kDomain);
        } else if (key == "isp") {
            ReadText(field.value, fields, LineFields::kIsp);
        } else if (key == "status") {
            fields.status = service::TruncateToInt32(service::NumberOf(field.value).value_or(0));
        } else if (key == "ip" && kind == LineKind::Static) {
            ReadText(field.value, fields, LineFields::kIp);
        }
    }
}

void AssignLowerCaseAscii(std::string& target, std::string_view text) {
    target.assign(text);
    for (char& c : target) {
        c = platform::AsciiLower(c);
    }
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// One copy of each distinct text of a reply, shared by every line that has it.
class TextInterner {
public:
    SharedText Intern(std::string_view text) {
        if (text.empty()) {
            return {};
        }
        auto found = copies_.find(text);
        if (found == copies_.end()) {
            SharedText copy(text);
            // The key views the copy's own characters, which never move.
            found = copies_.emplace(copy.view(), std::move(copy)).first;
        }
        return found->second;
    }

private:
    std::unordered_map<std::string_view, SharedText> copies_;
};

// Puts lines into their province's group, appending groups as provinces appear;
// each line is made in place at the end of its group.
class Grouper {
public:
    void Add(const LineFields& fields) {
        const std::string_view province = fields.text[LineFields::kProvince];
        if (previous_ >= groups_.size() || groups_[previous_].province != province) {
            auto found = indexOf_.find(province);
            if (found == indexOf_.end()) {
                found = indexOf_.emplace(std::string(province), groups_.size()).first;
                groups_.push_back(LineGroup{std::string(province), {}});
            }
            previous_ = found->second;
        }
        LineRecord& line = groups_[previous_].lines.emplace_back();
        line.province = texts_.Intern(province);
        line.city = texts_.Intern(fields.text[LineFields::kCity]);
        AssignLowerCaseAscii(line.domain, fields.text[LineFields::kDomain]);
        line.isp = texts_.Intern(fields.text[LineFields::kIsp]);
        line.status = fields.status;
        // A static line's address is its own: nothing to share.
        line.ip = SharedText(fields.text[LineFields::kIp]);
        ++count_;
    }
    ParsedLines Take() { return {std::move(groups_), count_}; }

private:
    std::vector<LineGroup> groups_;
    std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> indexOf_;
    TextInterner texts_;
    size_t previous_ = 0;
    int count_ = 0;
};

}  // namespace

ParsedLines ParseLines(std::string_view text, LineKind kind) {
    // Given back however the parse ends; the groups own their texts, so nothing
    // read from the parser outlives the lease.
    struct Lease {
        std::unique_ptr<simdjson::dom::parser> parser = CatalogueParser().Take();
        ~Lease() { CatalogueParser().Give(std::move(parser)); }
    } lease;
    service::JsonDocument document(*lease.parser);
    if (!document.Parse(text)) {
        return {};
    }
    const int count = document.GetCount("data");
    if (count <= 0) {
        return {};
    }
    const element data = document.Locate("data", false).value;
    Grouper grouper;
    LineFields fields;
    auto take = [&](const std::optional<element>& value) {
        ReadFields(value, kind, fields);
        if (fields.status != kStatusAbandoned) {
            grouper.Add(fields);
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
