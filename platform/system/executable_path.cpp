#include "platform/system/executable_path.h"

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

namespace tamsor::platform {

namespace {

constexpr std::string_view kDeletedMark = " (deleted)";

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string ExecutablePathFromLink(const std::string& exeLink) {
    std::error_code error;
    const std::string path = std::filesystem::read_symlink(exeLink, error).string();
    if (error) {
        return {};
    }
    // A file whose own name ends in the mark is still there under that name.
    if (IsRegularFile(path) || !path.ends_with(kDeletedMark)) {
        return path;
    }
    const std::string replaced = path.substr(0, path.size() - kDeletedMark.size());
    return IsRegularFile(replaced) ? replaced : path;
}

}  // namespace tamsor::platform
