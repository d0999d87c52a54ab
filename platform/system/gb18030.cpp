#include "platform/system/gb18030.h"

#include <iconv.h>

#include <cerrno>
#include <string_view>

namespace tamsor::platform {

namespace {

constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";

// Code page 936 as Windows has it maps the single byte 0x80 to the euro sign
// (and writes the euro sign as that byte), where GB18030 has no 0x80 and spells
// the euro A2 E3. The file must read and write as it does on Windows, so these
// two go their own way around the converter; every other byte is GB18030's.
constexpr char kEuroByte = '\x80';
constexpr std::string_view kEuroSign = "\xE2\x82\xAC";

// One conversion descriptor per call: a descriptor holds shift state and must
// not be shared between threads, and opening one is cheap once glibc has
// loaded the module.
class Converter {
public:
    Converter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
    ~Converter() {
        if (Ok()) {
            iconv_close(descriptor_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Ok() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `input`, appending to `output`; a byte 0x80 where a character
    // starts (GB18030 input only) becomes the euro sign; each other undecodable
    // byte, and an incomplete sequence at the end, either fails the call or
    // appends `replacement`.
    bool Run(std::string_view input, const char* replacement, bool euroByte, std::string& output) {
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char buffer[4096];
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t result = iconv(descriptor_, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<size_t>(out - buffer));
            if (result != static_cast<size_t>(-1)) {
                continue;
            }
            if (errno == E2BIG) {
                continue;
            }
            if (euroByte && errno == EILSEQ && *in == kEuroByte) {
                output += kEuroSign;
                ++in;
                --inLeft;
                continue;
            }
            if (replacement == nullptr) {
                return false;
            }
            output += replacement;
            if (errno == EILSEQ) {
                ++in;
                --inLeft;
            } else {
                break;  // EINVAL: a sequence cut off at the end
            }
        }
        return true;
    }

private:
    iconv_t descriptor_;
};

// ASCII bytes mean the same in UTF-8 and GB18030; most names and values are
// ASCII, and they need no converter at all.
bool IsAscii(const std::string& bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// GB18030 bytes to UTF-8 with the euro byte of code page 936.
std::optional<std::string> Decode(const std::string& bytes, const char* replacement) {
    if (IsAscii(bytes)) {
        return bytes;
    }
    Converter converter("UTF-8", "GB18030");
    if (!converter.Ok()) {
        return std::nullopt;
    }
    std::string output;
    output.reserve(bytes.size() * 3 / 2 + 16);
    if (!converter.Run(bytes, replacement, true, output)) {
        return std::nullopt;
    }
    return output;
}

}  // namespace

bool IsValidUtf8(const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
        } else {
            return false;
        }
        if (static_cast<size_t>(end - p) < length || p[1] < low || p[1] > high) {
            return false;
        }
        for (size_t i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) {
                return false;
            }
        }
        p += length;
    }
    return true;
}

std::optional<std::string> Gb18030ToUtf8(const std::string& bytes) {
    return Decode(bytes, nullptr);
}

std::optional<std::string> Utf8ToGb18030(const std::string& text) {
    if (IsAscii(text)) {
        return text;
    }
    // glibc's decoder is lenient about some ill-formed UTF-8, so check first.
    if (!IsValidUtf8(text)) {
        return std::nullopt;
    }
    Converter converter("GB18030", "UTF-8");
    if (!converter.Ok()) {
        return std::nullopt;
    }
    std::string output;
    output.reserve(text.size() + 16);
    // The text between euro signs goes through the converter, each euro sign
    // becomes the one byte.
    std::string_view rest = text;
    for (;;) {
        const size_t euro = rest.find(kEuroSign);
        if (!converter.Run(rest.substr(0, euro), nullptr, false, output)) {
            return std::nullopt;
        }
        if (euro == std::string_view::npos) {
            return output;
        }
        output += kEuroByte;
        rest.remove_prefix(euro + kEuroSign.size());
    }
}

std::string Gb18030ToUtf8Lossy(const std::string& bytes) {
    return Decode(bytes, kReplacementCharacter).value_or(std::string());
}

}  // namespace tamsor::platform
