#include "lines/parse_lines.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "lines/kept_parser.h"
#include "lines/keyed_text_hash.h"
#include "lines/text_interner.h"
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

// The status as the path reader reads it: a number truncated and wrapped to 32
// bits, anything else 0. Whole numbers in range are themselves.
std::int32_t ReadStatus(const element& value) {
    std::int64_t whole = 0;
    if (value.type() == element_type::INT64 && value.get_int64().get(whole) == simdjson::SUCCESS &&
        whole >= std::numeric_limits<std::int32_t>::min() &&
        whole <= std::numeric_limits<std::int32_t>::max()) {
        return static_cast<std::int32_t>(whole);
    }
    return service::TruncateToInt32(service::NumberOf(value).value_or(0));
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
            fields.status = ReadStatus(field.value);
        } else if (key == "ip" && kind == LineKind::Static) {
            ReadText(field.value, fields, LineFields::kIp);
        }
    }
}

// Puts lines into their province's group, appending groups as provinces appear;
// each line is made in place at the end of its group.
class Grouper {
public:
    void Add(const LineFields& fields) {
        const std::string_view province = fields.text[LineFields::kProvince];
        size_t group = emptyProvinceGroup_;
        SharedText provinceText;
        if (!province.empty()) {
            TextInterner::Entry& entry = texts_.Find(province);
            if (entry.group == TextInterner::kNoGroup) {
                entry.group = NewGroup(province);
            }
            group = entry.group;
            provinceText = entry.text.ShareUnpublished();
        } else if (group == TextInterner::kNoGroup) {
            group = emptyProvinceGroup_ = NewGroup(province);
        }
        // A static line's address is its own: nothing to share.
        LineRecord& line = groups_[group].lines.emplace_back(
            LineRecord{std::move(provinceText),
                       texts_.Intern(fields.text[LineFields::kCity]),
                       {},
                       texts_.Intern(fields.text[LineFields::kIsp]),
                       fields.status,
                       0,
                       SharedText(fields.text[LineFields::kIp])});
        line.domain.AssignLowerCaseAscii(fields.text[LineFields::kDomain]);
        ++count_;
    }
    ParsedLines Take() { return {std::move(groups_), count_}; }

private:
    size_t NewGroup(std::string_view province) {
        groups_.push_back(LineGroup{std::string(province), {}});
        return groups_.size() - 1;
    }

    std::vector<LineGroup> groups_;
    TextInterner texts_;
    size_t emptyProvinceGroup_ = TextInterner::kNoGroup;
    int count_ = 0;
};

// Reads the lines of the reply that `parse` puts into a document.
template <class Parse>
ParsedLines ReadLines(LineKind kind, const Parse& parse) {
    // Given back however the parse ends; the groups own their texts, so nothing
    // read from the parser outlives the lease.
    struct Lease {
        std::unique_ptr<simdjson::dom::parser> parser = CatalogueParser().Take();
        ~Lease() { CatalogueParser().Give(std::move(parser)); }
    } lease;
    service::JsonDocument document(*lease.parser);
    if (!parse(document)) {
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
        std::unordered_map<std::string_view, element, KeyedTextHash> members;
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

}  // namespace

ParsedLines ParseLines(std::string_view text, LineKind kind) {
    return ReadLines(kind,
                     [text](service::JsonDocument& document) { return document.Parse(text); });
}

ParsedLines ParseLines(const std::string& text, LineKind kind) {
    return ReadLines(
        kind, [&text](service::JsonDocument& document) { return document.ParseString(text); });
}

}  // namespace tamsor::lines
