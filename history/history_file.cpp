/*
 * Locates, prepares and sets aside the history's SQLite file with plain POSIX calls: HistoryFileIn
 * derives the path from the data home, PrepareHistoryFile makes sure a private regular file exists
 * there, and MoveAside renames a damaged file and its log out of the way. Failures come back as
 * errno numbers through the optional out pointer.
 */
#include "history/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/system/move_file_once.h"

namespace tamsor::history {

std::string HistoryFileIn(const std::string& dataHome) {
    if (dataHome.empty()) {
        return {};
    }
    std::string folder = dataHome;
    // "/data" and "/data/" both give "/data/tamsor/ip-history.sqlite3".
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder + "tamsor/ip-history.sqlite3";
}

bool PrepareHistoryFile(const std::string& file, int* error) {
    const auto fail = [error](int number) {
        if (error != nullptr) {
            *error = number;
        }
        return false;
    };
    const size_t slash = file.rfind('/');
    // A bare name, or one directly under the root such as "/x", leaves no folder to make and is
    // reported as ENOENT.
    if (slash == std::string::npos || slash == 0) {
        return fail(ENOENT);
    }
    if (!platform::MakeFolders(file.substr(0, slash))) {
        return fail(errno);
    }
    // O_NOFOLLOW makes this fail on a symbolic link at the path; the 0600 mode only applies when
    // the file is created here.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail(errno);
    }
    struct stat info {};
    int number = 0;
    if (::fstat(fd, &info) != 0) {
        number = errno;
    } else if (!S_ISREG(info.st_mode)) {
        number = EISDIR;
    } else if ((info.st_mode & 0077) != 0 && ::fchmod(fd, 0600) != 0) {
        number = errno;
    }
    ::close(fd);
    // The descriptor is closed on every path before the first error found is reported.
    return number == 0 || fail(number);
}

std::string MoveAside(const std::string& file, std::int64_t unixSeconds, int* error) {
    const std::time_t seconds = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    char stamp[32] = "";
    // Should localtime_r fail, the stamp stays empty and the name ends in ".corrupt-".
    if (::localtime_r(&seconds, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    }
    const std::string base = file + ".corrupt-" + stamp;
    std::string aside = base;
    struct stat info {};
    // lstat also counts a link as a taken name; the first clash tries "-2", then "-3", and so on.
    for (int number = 2; ::lstat(aside.c_str(), &info) == 0; ++number) {
        aside = base + "-" + std::to_string(number);
    }
    if (::rename(file.c_str(), aside.c_str()) != 0) {
        if (error != nullptr) {
            *error = errno;
        }
        return {};
    }
    // The log holds the newest pages of the damaged file: it goes with it. The
    // shared-memory index is rebuilt from the log by whoever opens it.
    ::rename((file + "-wal").c_str(), (aside + "-wal").c_str());
    ::unlink((file + "-shm").c_str());
    return aside;
}

}  // namespace tamsor::history
