/*
 * Splits profile bytes into lines that each keep their own text and line end, and classifies each
 * line once as a section header, a key or other. FindSection and FindKey take the first line whose
 * decoded name matches, and SectionEnd bounds a section at the next header. Set rewrites or
 * inserts whole lines, so Bytes gives back every untouched line byte for byte.
 */
#include "platform/system/ini_document.h"

#include <algorithm>

#include "platform/system/ascii_case.h"
#include "platform/system/gb18030.h"

namespace tamsor::platform {

namespace {

constexpr const char* kLineEnd = "\r\n";

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool HasLineBreakOrZero(const std::string& text) {
    // The explicit length keeps the NUL in the set; a plain literal would end at it.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

}  // namespace

IniDocument::IniDocument(const std::string& bytes) {
    // One allocation for the lines of a large file, not a copy of them all at
    // every growth.
    lines_.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    size_t start = 0;
    // Empty input yields no lines, and a final "\n" adds no empty line: "a\r\nb" gives "a" ending
    // "\r\n" and "b" ending "".
    while (start < bytes.size()) {
        const size_t newline = bytes.find('\n', start);
        if (newline == std::string::npos) {
            lines_.push_back(Classify(bytes.substr(start), ""));
            break;
        }
        const bool crlf = newline > start && bytes[newline - 1] == '\r';
        const size_t textEnd = crlf ? newline - 1 : newline;
        lines_.push_back(Classify(bytes.substr(start, textEnd - start), crlf ? "\r\n" : "\n"));
        start = newline + 1;
    }
}

IniDocument::Line IniDocument::Classify(std::string text, std::string ending) {
    Line line;
    line.text = std::move(text);
    line.ending = std::move(ending);
    const size_t first = line.text.find_first_not_of(" \t");
    // The last ']' closes the header, so "[a]b]" names section "a]b"; a '[' line with no ']' after
    // it falls through and may become a key.
    const size_t close = line.text.rfind(']');
    if (first != std::string::npos && line.text[first] == '[' && close != std::string::npos &&
        close > first) {
        line.kind = Kind::Section;
        line.rawName = Trim(line.text.substr(first + 1, close - first - 1));
    } else if (const size_t equals = line.text.find('='); equals != std::string::npos) {
        line.kind = Kind::Key;
        line.rawName = Trim(line.text.substr(0, equals));
        line.valueOffset = equals + 1;
    } else {
        return line;
    }
    // Names that are not valid GB18030 stay nullopt and never match a lookup.
    line.name = Gb18030ToUtf8(line.rawName);
    return line;
}

std::optional<size_t> IniDocument::FindSection(const std::string& section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section && lines_[i].name &&
            EqualIgnoringAsciiCase(*lines_[i].name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

size_t IniDocument::SectionEnd(size_t sectionLine) const {
    size_t i = sectionLine + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section) {
        ++i;
    }
    return i;
}

std::optional<size_t> IniDocument::FindKey(size_t sectionLine, const std::string& key) const {
    const size_t end = SectionEnd(sectionLine);
    for (size_t i = sectionLine + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Key && lines_[i].name &&
            EqualIgnoringAsciiCase(*lines_[i].name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::RawValue(const std::string& section,
                                                 const std::string& key) const {
    const auto sectionLine = FindSection(Trim(section));
    if (!sectionLine) {
        return std::nullopt;
    }
    const auto keyLine = FindKey(*sectionLine, Trim(key));
    if (!keyLine) {
        return std::nullopt;
    }
    const Line& line = lines_[*keyLine];
    // Everything after the first '=', undecoded and untrimmed: "k = v" gives " v".
    return line.text.substr(line.valueOffset);
}

bool IniDocument::Set(const std::string& sectionName, const std::string& keyName,
                      const std::string& value) {
    const std::string section = Trim(sectionName);
    const std::string key = Trim(keyName);
    // Each of these would come back as something else, or split the line.
    if (section.empty() || key.empty() || HasLineBreakOrZero(section) || HasLineBreakOrZero(key) ||
        HasLineBreakOrZero(value) || key.find('=') != std::string::npos || key.front() == '[') {
        return false;
    }
    const auto encodedSection = Utf8ToGb18030(section);
    const auto encodedKey = Utf8ToGb18030(key);
    const auto encodedValue = Utf8ToGb18030(value);
    // All three are encoded before any line changes, so a failure leaves the document as it was.
    if (!encodedSection || !encodedKey || !encodedValue) {
        return false;
    }

    const auto sectionLine = FindSection(section);
    if (!sectionLine) {
        // A last line without an end gets "\r\n" so the new header starts a line of its own.
        if (!lines_.empty() && lines_.back().ending.empty()) {
            lines_.back().ending = kLineEnd;
        }
        lines_.push_back(Classify("[" + *encodedSection + "]", kLineEnd));
        lines_.push_back(Classify(*encodedKey + "=" + *encodedValue, kLineEnd));
        return true;
    }
    if (const auto keyLine = FindKey(*sectionLine, key)) {
        Line& line = lines_[*keyLine];
        // Only the name and the new value are kept: spacing around '=' is dropped, and the line
        // now ends in "\r\n" even in a "\n" file.
        line = Classify(line.rawName + "=" + *encodedValue, kLineEnd);
        return true;
    }
    size_t after = *sectionLine;
    const size_t end = SectionEnd(*sectionLine);
    for (size_t i = *sectionLine + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Key) {
            after = i;
        }
    }
    if (lines_[after].ending.empty()) {
        lines_[after].ending = kLineEnd;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1),
                  Classify(*encodedKey + "=" + *encodedValue, kLineEnd));
    return true;
}

std::string IniDocument::Bytes() const {
    std::string bytes;
    for (const Line& line : lines_) {
        bytes += line.text;
        bytes += line.ending;
    }
    return bytes;
}

}  // namespace tamsor::platform
