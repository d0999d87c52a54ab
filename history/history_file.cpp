#include "history/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tamsor::history {

std::string HistoryFileIn(const std::string& dataHome) {
    if (dataHome.empty()) {
        return {};
    }
    std::string folder = dataHome;
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder + "tamsor/ip-history.sqlite3";
}

namespace {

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
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool PrepareHistoryFile(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos || slash == 0 || !MakeFolders(file.substr(0, slash))) {
        return false;
    }
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    ((info.st_mode & 0077) == 0 || ::fchmod(fd, 0600) == 0);
    ::close(fd);
    return ok;
}

}  // namespace tamsor::history
