#include "platform/system/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tamsor::platform {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool Close() {
        if (fd_ < 0) {
            return true;
        }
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
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

FileContent ReadOwnFile(const std::string& path, size_t maxBytes) {
    // O_NONBLOCK keeps a planted pipe from blocking the open.
    FileDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return {FileState::Absent, {}};
        }
        return {errno == ELOOP ? FileState::Untrusted : FileState::Unusable, {}};
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {FileState::Unusable, {}};
    }
    if (info.st_uid != ::geteuid()) {
        return {FileState::Untrusted, {}};
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        return {FileState::Unusable, {}};
    }
    FileContent content{FileState::Read, {}};
    content.bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {FileState::Unusable, {}};
        }
        if (n == 0) {
            break;
        }
        content.bytes.append(buffer, static_cast<size_t>(n));
        if (content.bytes.size() > maxBytes) {  // grew while being read
            return {FileState::Unusable, {}};
        }
    }
    return content;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& bytes, mode_t mode) {
    if (path.empty() || path.back() == '/') {
        return false;
    }
    std::string pattern = DirectoryOf(path) + "/." + BaseNameOf(path) + ".XXXXXX";
    std::vector<char> temporaryName(pattern.begin(), pattern.end());
    temporaryName.push_back('\0');
    // mkostemp creates the file exclusively with mode 0600, so nobody can slip
    // a link or a file of their own in at the temporary name.
    FileDescriptor file(::mkostemp(temporaryName.data(), O_CLOEXEC));
    if (file.Get() < 0) {
        return false;
    }
    const bool written =
        ::fchmod(file.Get(), mode) == 0 && WriteAll(file.Get(), bytes) && ::fsync(file.Get()) == 0;
    const bool closed = file.Close();
    if (!written || !closed || ::rename(temporaryName.data(), path.c_str()) != 0) {
        ::unlink(temporaryName.data());
        return false;
    }
    return true;
}

}  // namespace tamsor::platform
