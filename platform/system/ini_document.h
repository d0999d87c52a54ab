#pragma once
// The lines of a profile file as they are on disk (GB18030), with lookup and edit
// by section and key name. Names are given in UTF-8 and match regardless of
// ASCII case; lines that are not touched keep their bytes and line ends.
#include <optional>
#include <string>
#include <vector>

namespace tamsor::platform {

class IniDocument {
public:
    explicit IniDocument(const std::string& bytes);

    // The value's bytes as on disk; nullopt when the section or key is absent.
    std::optional<std::string> RawValue(const std::string& section, const std::string& key) const;

    // Sets the key to `value` (UTF-8). An existing key line is rewritten under
    // its first-written name; a new key goes after its section's last key line;
    // a new section goes at the end. False, with nothing changed, when a name or
    // the value cannot be stored in a line (line breaks, "=" in a key, text that
    // is not UTF-8).
    bool Set(const std::string& section, const std::string& key, const std::string& value);

    std::string Bytes() const;

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        std::string text;    // without the line end
        std::string ending;  // "\r\n", "\n", or "" for a last line without one
        Kind kind = Kind::Other;
        std::string rawName;              // section or key name, trimmed, as on disk
        std::optional<std::string> name;  // the same decoded; nullopt when not GB18030
        size_t valueOffset = 0;           // where the value starts in `text`
    };

    static Line Classify(std::string text, std::string ending);
    std::optional<size_t> FindSection(const std::string& section) const;
    size_t SectionEnd(size_t sectionLine) const;
    std::optional<size_t> FindKey(size_t sectionLine, const std::string& key) const;

    std::vector<Line> lines_;
};

}  // namespace tamsor::platform
