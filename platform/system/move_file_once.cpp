#include "platform/system/move_file_once.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system/safe_file.h"

namespace tamsor::platform {

bool MakeFolders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

FileMove MoveOwnFileOnce(const std::string& from, const std::string& to, mode_t mode,
                         size_t maxBytes) {
    if (from == to) {
        return FileMove::NothingThere;
    }
    // Whatever is at the new place (even a link or a folder) was put there after
    // the old file was last used, so it wins.
    if (IdentityAt(to).has_value()) {
        return IdentityAt(from).has_value() ? FileMove::NewerKept : FileMove::NothingThere;
    }
    const FileContent old = ReadOwnFile(from, maxBytes);
    switch (old.state) {
        case FileState::Read:
            break;
        case FileState::Absent:
            return FileMove::NothingThere;
        case FileState::Unreadable:
            return FileMove::Failed;
        default:
            return FileMove::NotOurs;
    }
    if (!ReplaceFileAtomically(to, old.bytes, mode)) {
        return FileMove::Failed;
    }
    // Only the file that was copied is removed: one replaced since is left.
    if (IdentityAt(from) != old.identity || ::unlink(from.c_str()) != 0) {
        return FileMove::Failed;
    }
    return FileMove::Moved;
}

}  // namespace tamsor::platform
