#pragma once
// A profile (INI) file: sections in brackets, "key=value" lines.
#include <string>

namespace tamsor::platform {

class ProfileFile {
public:
    virtual ~ProfileFile() = default;
    // The value, empty when the file, the section or the key is absent.
    virtual std::string Read(const std::string& path, const std::string& section,
                             const std::string& key) = 0;
    // Writes the value at once; false when it could not be written.
    virtual bool Write(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& value) = 0;
};

}  // namespace tamsor::platform
