#pragma once
// A JSON document read by member paths.
//
// Paths are member names joined by "." with array elements in brackets, for
// example "data[3].province". A document holds one value: an empty object until a
// text is parsed, nothing after a failed parse. Nothing is evaluated: a text that
// is not JSON (a script expression, single quotes, comments, trailing commas) does
// not parse. Failures never throw; they read as 0, empty text or a failed parse.
#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsor::service {

class JsonDocument {
public:
    // Starts as an empty object, like a fresh Init.
    JsonDocument();
    // The same, parsing with `parser`, which must outlive the document: a parser
    // kept between documents keeps its buffers, sized and faulted in already.
    explicit JsonDocument(simdjson::dom::parser& parser);
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // Makes the document an empty object again. Always succeeds.
    bool Init();

    // Replaces the value with the one of `text`. Fails (leaving no value) for
    // empty text, text that is not JSON, a top-level null, nesting deeper than the
    // parser's limit, or numbers beyond the range of a double or of 64-bit integers.
    bool Parse(std::string_view text);
    // The same for a text held in a string: read where it lies when the
    // string's spare capacity covers the parser's read-ahead, else copied.
    bool ParseString(const std::string& text);

    // The number at `path`; 0 when the path is missing, malformed, empty, starts
    // with "[", or holds anything but a number.
    double GetNumber(std::string_view path) const;

    // GetNumber truncated toward zero and wrapped to 32 bits.
    std::int32_t GetInteger(std::string_view path) const;

    // The text at `path`: strings as they are, numbers in their shortest decimal
    // form ("100", "2.5"), every other kind and a missing path as empty text. An
    // empty path reads the whole value, and a path may start with an element
    // ("[0]" reads element 0 of an array document).
    std::string GetText(std::string_view path) const;

    // The element count of the array at `path`, or the member count of an object;
    // -2 when the member is missing or null; 0 for numbers, texts and booleans and
    // for a path that cannot be followed (malformed, or through a missing member).
    // An empty path counts the whole value.
    int GetCount(std::string_view path) const;

    // Releases the parsed value and the parser's memory; afterwards the document
    // holds nothing until Init or Parse.
    void Destroy();

    // Where a path leads: a value, a missing last member, or nowhere (the path is
    // malformed or steps through something missing).
    enum class Lookup { Found, Missing, Broken };
    struct Located {
        Lookup lookup = Lookup::Broken;
        simdjson::dom::element value;
    };
    // Follows `path`; `rootPath` allows the empty path and a leading element.
    Located Locate(std::string_view path, bool rootPath) const;

private:
    // `copy`: the parser reads a padded copy rather than the text itself.
    bool ParseText(std::string_view text, bool copy);

    simdjson::dom::parser ownParser_;
    simdjson::dom::parser* parser_ = &ownParser_;
    std::optional<simdjson::dom::element> root_;
};

}  // namespace tamsor::service
