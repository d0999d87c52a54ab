#pragma once
// Moving a small file of this user from an old place to a new one, once: used
// when a file moves out of a folder other users can write to (the temporary-files
// directory) into one of the user's own.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace tamsor::platform {

enum class FileMove {
    Moved,         // the new place holds the old file's bytes; the old file is gone
    NothingThere,  // no file at the old place
    NewerKept,     // a file is at the new place already: both are left as they are
    NotOurs,       // a link, another user's file, a folder or an oversized file: left alone
    Failed,        // the copy failed (the new place unchanged), or the old file could
                   // not be removed (the new place holds its copy)
};

// Creates `folder` and any missing parents (mode 0700); true when `folder` is
// a folder afterwards (errno ENOTDIR when something else is there).
bool MakeFolders(const std::string& folder);

// Moves the file at `from` to `to` unless something is at `to` already, which
// is never overwritten. The file is copied as bytes (the two places may be on
// different file systems) and written atomically with `mode`; only then is the
// old file removed. A link at `from` is not followed. `to`'s folder must exist.
FileMove MoveOwnFileOnce(const std::string& from, const std::string& to, mode_t mode,
                         size_t maxBytes);

}  // namespace tamsor::platform
