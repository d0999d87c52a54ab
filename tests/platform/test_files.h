/*
 * Byte-exact file reads and writes plus lstat-based type and permission checks, for tests that
 * inspect what landed on disk.
 */
#pragma once
// Small file helpers for tests that look at the bytes on disk.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tamsor::testing {

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline bool IsRegularFile(const std::string& path) {
    struct stat info {};
    // lstat does not follow symbolic links, so a link to a regular file reports false here.
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

inline mode_t PermissionBits(const std::string& path) {
    struct stat info {};
    // A path that cannot be examined yields 0, the same as a file with no permission bits set.
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

}  // namespace tamsor::testing
