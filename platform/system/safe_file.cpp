/*
 * Reads and replaces files without following links and without taking other users' files.
 * IdentityAt and ReadOwnFile look at the path itself. ReadOwnFile returns bytes only for a regular
 * file of the effective user that did not change while it was read. ReplaceFileAtomically writes
 * the new content into a uniquely named hidden file beside the target, syncs it and renames it
 * over the target. RemoveStaleReplacements deletes such hidden files once they are old enough,
 * matching the same ".<name>." prefix. FileIdentity compares device, inode, size and two times to
 * tell whether a file changed.
 */
#include "platform/system/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace tamsor::platform {

namespace {

class FileDescriptor {
public:
    // A negative descriptor means none, so a failed open can be wrapped directly and closing it
    // does nothing.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool Close() {
        if (fd_ < 0) {
            return true;
        }
        // The descriptor is forgotten even when close fails, so it is never closed twice.
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // A write interrupted by a signal is retried. A write of zero bytes counts as failure, so
        // the loop cannot spin.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // Examples: "a.ini" gives ".", "/a.ini" gives "/", and "/home/u/a.ini" gives "/home/u".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkostemp's six characters are letters and digits.
constexpr size_t kUniqueLength = 6;

// "/x/profile.ini" gives ".profile.ini.", to which mkostemp's pattern adds six characters.
std::string ReplacementPrefix(const std::string& path) {
    std::string prefix = ".";
    prefix += BaseNameOf(path);
    prefix += '.';
    return prefix;
}

// The name must be the prefix plus exactly six letters or digits: ".a.ini.old" fails on length and
// ".a.ini.ab-cd1" on the hyphen.
bool IsReplacementName(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + kUniqueLength ||
        name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// Nanoseconds count too, so changes within one second are seen where the file system keeps finer
// times.
bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Maps the errno of creating or writing the new file. ENOENT and ENOTDIR mean the folder itself is
// missing or is not a folder.
ReplaceError ErrorOfNewFile(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ReplaceError::NoSpace;
        case EACCES:
        case EPERM:
        case EROFS:
        case ENOENT:
        case ENOTDIR:
            return ReplaceError::FolderNotWritable;
        default:
            return ReplaceError::Failed;
    }
}

// Makes a finished rename durable: the new name lives in the folder's own
// blocks. A file system that cannot flush a folder has nothing to flush.
void FlushFolder(const std::string& folder) {
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() >= 0) {
        ::fsync(directory.Get());
    }
}

}  // namespace

FileIdentity FileIdentity::Of(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// The change time is included, so a rewrite that keeps the same size and restores the modification
// time still shows as a change.
bool FileIdentity::operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

std::optional<FileIdentity> IdentityAt(const std::string& path) {
    struct stat info {};
    // lstat describes a link itself, not its target. Any failure, including an absent file, gives
    // nullopt.
    if (::lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity::Of(info);
}

FileContent ReadOwnFile(const std::string& path, size_t maxBytes) {
    // O_NONBLOCK keeps a planted pipe from blocking the open.
    FileDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) {
        // ENOTDIR means some part of the path is not a folder, so no file can be there.
        if (errno == ENOENT || errno == ENOTDIR) {
            return {FileState::Absent, {}, {}};
        }
        // With O_NOFOLLOW, a link as the last part of the path fails with ELOOP.
        if (errno == ELOOP) {
            return {FileState::Untrusted, {}, {}};
        }
        // O_RDONLY opens a directory; ENXIO is a socket.
        return {errno == ENXIO ? FileState::NotAFile : FileState::Unreadable, {}, {}};
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        return {FileState::Unreadable, {}, {}};
    }
    if (!S_ISREG(info.st_mode)) {
        return {FileState::NotAFile, {}, {}};
    }
    // A file owned by anyone but the effective user is refused before any byte is read.
    if (info.st_uid != ::geteuid()) {
        return {FileState::Untrusted, {}, {}};
    }
    // The size is checked before reading, and the buffer is reserved from the same size.
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        return {FileState::TooLarge, {}, {}};
    }
    FileContent content{FileState::Read, {}, FileIdentity::Of(info)};
    content.bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {FileState::Unreadable, {}, {}};
        }
        if (n == 0) {
            break;
        }
        content.bytes.append(buffer, static_cast<size_t>(n));
        if (content.bytes.size() > maxBytes) {  // grew while being read
            return {FileState::TooLarge, {}, {}};
        }
    }
    // Changed while being read: what was read may be half of each version, and
    // the identity must not vouch for it.
    if (::fstat(file.Get(), &info) != 0 || !(FileIdentity::Of(info) == content.identity)) {
        return {FileState::Unreadable, {}, {}};
    }
    return content;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& bytes, mode_t mode,
                           ReplaceDetails* details) {
    ReplaceDetails ignored;
    // `details` is optional. It is reset first, so no field from an earlier call survives a
    // failure.
    ReplaceDetails& result = details != nullptr ? *details : ignored;
    result = {};
    // A path ending in '/' has no file name to give the temporary file.
    if (path.empty() || path.back() == '/') {
        result.error = ReplaceError::Failed;
        return false;
    }
    const std::string folder = DirectoryOf(path);
    // "/h/u/p.ini" gives "/h/u/.p.ini.XXXXXX". The temporary file sits in the target's folder, so
    // the rename stays within one file system.
    std::string pattern = folder + "/" + ReplacementPrefix(path) + "XXXXXX";
    std::vector<char> temporaryName(pattern.begin(), pattern.end());
    temporaryName.push_back('\0');
    // mkostemp creates the file exclusively with mode 0600, so nobody can slip
    // a link or a file of their own in at the temporary name.
    FileDescriptor file(::mkostemp(temporaryName.data(), O_CLOEXEC));
    if (file.Get() < 0) {
        result.error = ErrorOfNewFile(errno);
        return false;
    }
    // After the temporary file exists, each failure removes it by name; the descriptor closes when
    // `file` goes out of scope.
    const auto fail = [&](ReplaceError error) {
        ::unlink(temporaryName.data());
        result.error = error;
        return false;
    };
    // The content is synced before the rename, so the path never names a file whose bytes are not
    // yet on disk.
    if (::fchmod(file.Get(), mode) != 0 || !WriteAll(file.Get(), bytes) ||
        ::fsync(file.Get()) != 0) {
        return fail(ErrorOfNewFile(errno));
    }
    // rename replaces whatever is at the path, a link included, rather than writing through it.
    // EPERM or EACCES here means the existing entry may not be replaced, as with another user's
    // file in a sticky folder.
    if (::rename(temporaryName.data(), path.c_str()) != 0) {
        return fail(errno == EPERM || errno == EACCES ? ReplaceError::NotReplaceable
                                                      : ReplaceError::Failed);
    }
    FlushFolder(folder);
    // Taken after the rename, which moves the change time of the file.
    struct stat info {};
    // If this fstat fails, the call still returns true and `written` keeps its default value.
    if (::fstat(file.Get(), &info) == 0) {
        result.written = FileIdentity::Of(info);
    }
    return true;
}

// Returns the number of files removed; it is 0 when the path has no file name or the folder cannot
// be opened.
size_t RemoveStaleReplacements(const std::string& path, std::chrono::seconds minimumAge) {
    if (path.empty() || path.back() == '/') {
        return 0;
    }
    DIR* folder = ::opendir(DirectoryOf(path).c_str());
    if (folder == nullptr) {
        return 0;
    }
    const std::string prefix = ReplacementPrefix(path);
    // Age is measured in whole seconds of modification time: with minimumAge 60, a file modified
    // 30 seconds ago is kept.
    const time_t now = ::time(nullptr);
    size_t removed = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (!IsReplacementName(name, prefix)) {
            continue;
        }
        struct stat info {};
        // The entry itself is examined, not a link's target. Only regular files of this user old
        // enough are removed.
        if (::fstatat(::dirfd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
            now - info.st_mtim.tv_sec < minimumAge.count()) {
            continue;
        }
        // In a sticky folder (the temporary-files one) nobody else can swap
        // another file in under this name before it goes.
        if (::unlinkat(::dirfd(folder), name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    ::closedir(folder);
    return removed;
}

}  // namespace tamsor::platform
