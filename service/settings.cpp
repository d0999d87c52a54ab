#include "service/settings.h"

#include "platform/system/ascii_case.h"

namespace tamsor::service {

namespace {

// The file matches names regardless of ASCII case, so this test does too.
bool SameKey(SettingKey a, SettingKey b) {
    return platform::EqualIgnoringAsciiCase(a.section, b.section) &&
           platform::EqualIgnoringAsciiCase(a.key, b.key);
}

}  // namespace

std::string SettingsPath(platform::TempDirectory& tempDirectory) {
    std::string path = tempDirectory.Path();
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += kSettingsFileName;
    return path;
}

bool IsYes(const std::string& flag) {
    return flag == "yes";
}

Settings::Settings(platform::ProfileFile& file, std::string path)
    : file_(file), path_(std::move(path)) {}

std::string Settings::Read(SettingKey key) const {
    return file_.Read(path_, std::string(key.section), std::string(key.key));
}

bool Settings::Write(SettingKey key, const std::string& value) {
    if (SameKey(key, kPassword)) {
        return false;
    }
    // A failed write is logged and told by the profile file's wrapper.
    return static_cast<bool>(
        file_.Write(path_, std::string(key.section), std::string(key.key), value));
}

bool Settings::ClearStoredPassword() {
    return static_cast<bool>(file_.Write(path_, std::string(kPassword.section),
                                         std::string(kPassword.key), std::string()));
}

}  // namespace tamsor::service
