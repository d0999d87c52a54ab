#pragma once
// Catalogue replies of any size, written as the service writes them.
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

// A catalogue reply of `count` lines, provinces interleaved as the service sends
// them, every domain distinct (and distinct between generations), one line in a
// hundred faulty.
inline std::string CatalogueText(int count, int generation = 0) {
    std::string text = "{\"code\": 200, \"msg\": \"success\", \"data\": [";
    for (int i = 0; i < count; ++i) {
        const size_t province = static_cast<size_t>(i) % kProvinces.size();
        text += i ? ", " : "";
        text += "{\"province\": \"" + kProvinces[province] + "\", \"city\": \"\\u57ce" +
                std::to_string(i % 97) + "\", \"domain\": \"p" + std::to_string(province) + "-g" +
                std::to_string(generation) + "-n" + std::to_string(i) +
                ".lines.tamsor.example\", \"isp\": \"" +
                kIsps[static_cast<size_t>(i) % kIsps.size()] +
                "\", \"status\": " + (i % 100 == 99 ? "7" : "0") + "}";
    }
    return text + "]}";
}

}  // namespace tamsor::bench
