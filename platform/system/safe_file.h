#pragma once
// Reading and replacing small files that may sit in a directory other users can
// write to (the temporary-files directory): links are never followed, a file of
// another owner is not trusted, and a replacement is atomic.
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace tamsor::platform {

enum class FileState {
    Read,        // a regular file of ours, read whole
    Absent,      // nothing there
    Untrusted,   // a link, or a file of another owner: its content is not used
    NotAFile,    // a directory, device or pipe
    TooLarge,    // over the size the caller takes
    Unreadable,  // a file of ours that cannot be opened or read
};

// What tells one version of a file from another without reading it: a file
// replaced or changed in any way has another inode, size, or times (the change
// time cannot be set back by anyone).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileIdentity Of(const struct stat& info);
    bool operator==(const FileIdentity& other) const;
};

struct FileContent {
    FileState state = FileState::Absent;
    std::string bytes;      // only for FileState::Read
    FileIdentity identity;  // only for FileState::Read: the file that was read
};

// The identity of what is at `path` itself (a link is not followed); nullopt
// when nothing is there.
std::optional<FileIdentity> IdentityAt(const std::string& path);

// Reads the file at `path` without following a link at the path itself.
FileContent ReadOwnFile(const std::string& path, size_t maxBytes);

enum class ReplaceError {
    None,
    FolderNotWritable,  // no new file can be made beside the path
    NotReplaceable,     // the rename is refused (another user's file in a sticky folder)
    NoSpace,            // the disk or the user's quota is full
    Failed,             // any other failure
};

struct ReplaceDetails {
    ReplaceError error = ReplaceError::None;
    FileIdentity written;  // the new file, once it is in place
};

// Writes `bytes` to a new file beside `path` (mode `mode`), flushes it to disk,
// renames it over `path` and flushes the folder, so that a write that returned
// true survives a power cut: readers see the old file or the new one, whole.
// A link at `path` is replaced, not followed. False, with nothing changed, when
// any step fails; `details`, when given, says why, or what was written.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes, mode_t mode,
                           ReplaceDetails* details = nullptr);

// Removes what ReplaceFileAtomically leaves behind when the process is killed
// between making its new file and renaming it: files named ".<name>.XXXXXX"
// beside `path`, regular, of this user, and not modified for `minimumAge` (a
// write under way in another process is never that old). Returns how many.
size_t RemoveStaleReplacements(const std::string& path, std::chrono::seconds minimumAge);

}  // namespace tamsor::platform
