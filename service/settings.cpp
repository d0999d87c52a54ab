/*
 * Works out where the settings file lives and, when a folder is configured, moves a file from the
 * temporary directory there once. Settings holds only the file object and the path, and each Read
 * or Write goes to the file by section and key. Write refuses kPassword, and ClearStoredPassword
 * writes that key blank.
 */
#include "service/settings.h"

#include "platform/system/ascii_case.h"
#include "platform/system/ini_profile_file.h"
#include "platform/system/log_categories.h"
#include "platform/system/move_file_once.h"

namespace tamsor::service {

namespace {

// The file matches names regardless of ASCII case, so this test does too.
bool SameKey(SettingKey a, SettingKey b) {
    return platform::EqualIgnoringAsciiCase(a.section, b.section) &&
           platform::EqualIgnoringAsciiCase(a.key, b.key);
}

}  // namespace

std::string SettingsPathIn(std::string folder) {
    // "C:/x" becomes "C:/x/Tamsor.INI" and "C:/x/" keeps its slash; an empty folder gives
    // "/Tamsor.INI".
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    folder += kSettingsFileName;
    return folder;
}

std::string SettingsPath(platform::TempDirectory& tempDirectory) {
    return SettingsPathIn(tempDirectory.Path());
}

std::string PrepareSettingsPath(const platform::Configuration& config,
                                platform::TempDirectory& tempDirectory) {
    // With no configured folder the older location is kept and no move is tried.
    if (config.settingsHome.empty()) {
        return SettingsPath(tempDirectory);
    }
    const std::string path = SettingsPathIn(config.settingsHome);
    // A folder that cannot be made shows at the first write, as any unwritable
    // folder does (settings_failure_notice.h).
    if (!platform::MakeFolders(config.settingsHome)) {
        qCWarning(platform::lcSettings, "cannot create the settings folder %s",
                  config.settingsHome.c_str());
        // The path is returned without a move, so any old file stays where it is.
        return path;
    }
    const std::string oldPath = SettingsPath(tempDirectory);
    // The profile file's mode and size cap are passed to the move; each outcome is only logged,
    // and the new path is returned whatever happened.
    switch (platform::MoveOwnFileOnce(oldPath, path, platform::IniProfileFile::kFileMode,
                                      platform::IniProfileFile::kMaxFileBytes)) {
        case platform::FileMove::Moved:
            qCInfo(platform::lcSettings, "moved %s to %s", oldPath.c_str(), path.c_str());
            break;
        case platform::FileMove::NewerKept:
            qCInfo(platform::lcSettings, "%s is kept; %s is left as it is", path.c_str(),
                   oldPath.c_str());
            break;
        case platform::FileMove::NotOurs:
            qCWarning(platform::lcSettings, "%s is not this user's file: not moved",
                      oldPath.c_str());
            break;
        case platform::FileMove::Failed:
            qCWarning(platform::lcSettings, "cannot move %s to %s", oldPath.c_str(), path.c_str());
            break;
        case platform::FileMove::NothingThere:
            break;
    }
    return path;
}

bool IsYes(const std::string& flag) {
    return flag == "yes";
}

bool IsNotNo(const std::string& flag) {
    return flag != "no";
}

Settings::Settings(platform::ProfileFile& file, std::string path)
    : file_(file), path_(std::move(path)) {}

std::string Settings::Read(SettingKey key) const {
    return file_.Read(path_, std::string(key.section), std::string(key.key));
}

bool Settings::Write(SettingKey key, const std::string& value) {
    // The key names are compared without ASCII case, so a key differing only in case, such as
    // "PASSWORD", is refused as well.
    if (SameKey(key, kPassword)) {
        return false;
    }
    // A failed write is logged and told by the profile file's wrapper.
    return static_cast<bool>(
        file_.Write(path_, std::string(key.section), std::string(key.key), value));
}

bool Settings::ClearStoredPassword() {
    // Writes an empty string directly, going round the refusal in Write.
    return static_cast<bool>(file_.Write(path_, std::string(kPassword.section),
                                         std::string(kPassword.key), std::string()));
}

}  // namespace tamsor::service
