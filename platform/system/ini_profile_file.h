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
//
// The parsed file is kept between calls and read again only when the file on
// disk is another one or has changed (inode, size, times), so a key read or
// written costs no parse of the whole file, however large it is.
//
// The first use of a folder removes the leftovers of writes that a killed
// process never finished (see RemoveStaleReplacements).
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/system/profile_file.h"
#include "platform/system/safe_file.h"

namespace tamsor::platform {

class IniDocument;

class IniProfileFile : public ProfileFile {
public:
    static constexpr size_t kMaxValueBytes = 10239;
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr mode_t kFileMode = 0600;

    IniProfileFile();
    ~IniProfileFile() override;
    IniProfileFile(const IniProfileFile&) = delete;
    IniProfileFile& operator=(const IniProfileFile&) = delete;

    std::string Read(const std::string& path, const std::string& section,
                     const std::string& key) override;
    ProfileWriteResult Write(const std::string& path, const std::string& section,
                             const std::string& key, const std::string& value) override;

    // How many times a file was read and parsed from disk.
    size_t Parses() const;

private:
    struct Parsed {
        std::string path;
        FileIdentity identity;
        // False while the file may still change within the resolution of its
        // times: then the identity does not vouch for the content.
        bool settled = false;
        std::unique_ptr<IniDocument> document;
    };

    // The parsed file at `path`, read again when needed; nullptr, with the
    // reason in `state`, when there is no file of ours to read.
    IniDocument* Current(const std::string& path, FileState& state);
    void RemoveLeftoversOnce(const std::string& path);

    mutable std::mutex mutex_;
    std::set<std::string> sweptFolders_;
    Parsed parsed_;
    size_t parses_ = 0;
};

}  // namespace tamsor::platform
