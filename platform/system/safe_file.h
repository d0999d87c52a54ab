#pragma once
// Reading and replacing small files that may sit in a directory other users can
// write to (the temporary-files directory): links are never followed, a file of
// another owner is not trusted, and a replacement is atomic.
#include <sys/types.h>

#include <string>

namespace tamsor::platform {

enum class FileState {
    Read,       // a regular file of ours, read whole
    Absent,     // nothing there
    Untrusted,  // a link, or a file of another owner: its content is not used
    Unusable,   // a directory, device or pipe, too large, or unreadable
};

struct FileContent {
    FileState state = FileState::Absent;
    std::string bytes;  // only for FileState::Read
};

// Reads the file at `path` without following a link at the path itself.
FileContent ReadOwnFile(const std::string& path, size_t maxBytes);

// Writes `bytes` to a new file beside `path` (mode `mode`), flushes it to disk
// and renames it over `path`: readers see the old file or the new one, whole.
// A link at `path` is replaced, not followed. False, with nothing changed, when
// any step fails.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes, mode_t mode);

}  // namespace tamsor::platform
