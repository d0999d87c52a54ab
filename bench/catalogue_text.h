#pragma once
// Catalogue replies of any size, written as the service writes them.
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace tamsor::bench {

// \u escapes as the service writes every character outside ASCII.
inline const std::vector<std::string> kProvinces = {"\\u5e7f\\u4e1c",
                                                    "\\u6d59\\u6c5f",
                                                    "\\u6c5f\\u82cf",
                                                    "\\u5317\\u4eac",
                                                    "\\u4e0a\\u6d77",
                                                    "\\u56db\\u5ddd",
                                                    "\\u6e56\\u5317",
                                                    "\\u6e56\\u5357",
                                                    "\\u6cb3\\u5357",
                                                    "\\u6cb3\\u5317",
                                                    "\\u5c71\\u4e1c",
                                                    "\\u5c71\\u897f",
                                                    "\\u798f\\u5efa",
                                                    "\\u5b89\\u5fbd",
                                                    "\\u6c5f\\u897f",
                                                    "\\u8fbd\\u5b81",
                                                    "\\u5409\\u6797",
                                                    "\\u9655\\u897f",
                                                    "\\u4e91\\u5357",
                                                    "\\u8d35\\u5dde",
                                                    "\\u5e7f\\u897f",
                                                    "\\u7518\\u8083",
                                                    "\\u9752\\u6d77",
                                                    "\\u5929\\u6d25",
                                                    "\\u91cd\\u5e86",
                                                    "\\u897f\\u85cf",
                                                    "\\u5b81\\u590f",
                                                    "\\u65b0\\u7586",
                                                    "\\u6d77\\u5357",
                                                    "\\u9ed1\\u9f99"
                                                    "\\u6c5f"};
inline const std::vector<std::string> kIsps = {"\\u7535\\u4fe1", "\\u8054\\u901a",
                                               "\\u79fb\\u52a8"};

// Characters of Chinese place names, and the endings of a place's name.
inline constexpr char16_t kPlaceCharacters[] = {
    0x5b89, 0x5b81, 0x5e73, 0x9633, 0x5c71, 0x6c5f, 0x6cb3, 0x6e56, 0x6d77, 0x57ce, 0x4e1c,
    0x897f, 0x5357, 0x5317, 0x4e2d, 0x65b0, 0x534e, 0x5174, 0x9f99, 0x51e4, 0x6cc9, 0x6c34,
    0x77f3, 0x6797, 0x4e30, 0x6e05, 0x6c38, 0x660c, 0x5409, 0x4e50, 0x798f, 0x5bff, 0x957f,
    0x660e, 0x5fb7, 0x5efa, 0x6210, 0x5170, 0x6842, 0x4e91, 0x91d1, 0x5b9d, 0x9e64, 0x53f0,
    0x6865, 0x6e2f, 0x6e7e, 0x5cad, 0x5ddd, 0x6eaa, 0x6e90, 0x7530, 0x5e84, 0x576a, 0x5858};
inline constexpr char16_t kPlaceEndings[] = {0x5e02, 0x53bf, 0x533a, 0x9547};  // 市县区镇
inline constexpr size_t kPlaceCount = std::size(kPlaceCharacters);
inline constexpr size_t kThreeCharacterNames = kPlaceCount * kPlaceCount * kPlaceCount;

// Line `index`'s place: a name of its own for every index (three characters
// and an ending, a fourth character past the first 166,375 names), scattered
// so that neighbouring lines share no beginning.
inline std::u16string PlaceCharacters(size_t index) {
    // 7919 shares no factor with 55³ = 5³·11³: a permutation of the names.
    size_t number = (index % kThreeCharacterNames) * 7919 % kThreeCharacterNames;
    std::u16string name;
    for (int character = 0; character < 3; ++character, number /= kPlaceCount) {
        name += kPlaceCharacters[number % kPlaceCount];
    }
    if (index >= kThreeCharacterNames) {
        name += kPlaceCharacters[(index / kThreeCharacterNames - 1) % kPlaceCount];
    }
    return name + kPlaceEndings[index % std::size(kPlaceEndings)];
}

// The place name as the service writes it: \u escapes.
inline std::string PlaceName(size_t index) {
    std::string escaped;
    for (const char16_t character : PlaceCharacters(index)) {
        char text[8];
        std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(character));
        escaped += text;
    }
    return escaped;
}

// A character of the place names (all above U+0800) as UTF-8.
inline void AppendUtf8(std::string& text, char16_t character) {
    text += static_cast<char>(0xE0 | (character >> 12));
    text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (character & 0x3F));
}

// The place name as the program holds it: UTF-8.
inline std::string PlaceNameUtf8(size_t index) {
    std::string text;
    for (const char16_t character : PlaceCharacters(index)) {
        AppendUtf8(text, character);
    }
    return text;
}

// A province or carrier of the tables above as UTF-8 ("\\u5e7f\\u4e1c" is 广东).
inline std::string Utf8FromEscapes(const std::string& escaped) {
    std::string text;
    for (size_t at = 0; at + 6 <= escaped.size(); at += 6) {
        AppendUtf8(text, static_cast<char16_t>(std::stoul(escaped.substr(at + 2, 4), nullptr, 16)));
    }
    return text;
}

// Line `index`'s host: the province's code, the place's own code, the
// carrier's code, e.g. "p7-2xk9f-ct.g0.lines.tamsor.example".
inline std::string HostName(size_t index, size_t province, int generation) {
    static constexpr const char* kIspCodes[] = {"ct", "cu", "cm"};
    std::string place;
    for (size_t number = index * 7919 + 1; number > 0; number /= 36) {
        place += "0123456789abcdefghijklmnopqrstuvwxyz"[number % 36];
    }
    // Appended to, not prepended: GCC 12 warns wrongly about a literal put
    // before a temporary string (-Wrestrict).
    std::string host("p");
    host.append(std::to_string(province)).append("-").append(place).append("-");
    host.append(kIspCodes[index % 3]).append(".g").append(std::to_string(generation));
    return host.append(".lines.tamsor.example");
}

// A catalogue reply of `count` lines as a real service sends them: provinces
// interleaved, every city name and every host distinct (hosts distinct between
// generations too), one line in a hundred faulty.
inline std::string CatalogueText(int count, int generation = 0) {
    std::string text = "{\"code\": 200, \"msg\": \"success\", \"data\": [";
    for (int i = 0; i < count; ++i) {
        const auto line = static_cast<size_t>(i);
        const size_t province = line % kProvinces.size();
        text += i ? ", " : "";
        text += "{\"province\": \"" + kProvinces[province] + "\", \"city\": \"" + PlaceName(line) +
                "\", \"domain\": \"" + HostName(line, province, generation) + "\", \"isp\": \"" +
                kIsps[line % kIsps.size()] + "\", \"status\": " + (i % 100 == 99 ? "7" : "0") + "}";
    }
    return text + "]}";
}

}  // namespace tamsor::bench
