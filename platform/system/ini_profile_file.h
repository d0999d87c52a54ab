#pragma once
// The profile file on disk: GB18030 bytes (a code-page-936 file) read and
// written from the program's UTF-8 text.
//
// Reads give empty text for a missing file, section or key, and for anything
// that cannot be read as such (not GB18030, a directory, a link, a file of
// another user, a file over kMaxFileBytes). A value longer than kMaxValueBytes
// bytes on disk is cut to that length at a character boundary.
//
// Writes replace the whole file atomically with mode 0600 (see safe_file.h) and
// keep every line they do not change byte for byte; the lines they write end in
// CR LF. A write that cannot be done changes nothing and returns false.
#include <cstddef>

#include "platform/system/profile_file.h"

namespace tamsor::platform {

class IniProfileFile : public ProfileFile {
public:
    static constexpr size_t kMaxValueBytes = 10239;
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

    std::string Read(const std::string& path, const std::string& section,
                     const std::string& key) override;
    bool Write(const std::string& path, const std::string& section, const std::string& key,
               const std::string& value) override;
};

}  // namespace tamsor::platform
