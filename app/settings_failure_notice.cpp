/*
 * Wraps the program's profile file so that failed writes are not silent. Each failed write is
 * logged with its section, key, path and a short English reason. The first failure of the file
 * itself also opens a message box with the path, a reason and a remedy. TextsOf maps each write
 * error to those three texts. WithSettingsNotice puts the wrapper in place of the platform's
 * profile file, so writes that go through it pass NoticedProfileFile::Write, while reads go
 * straight through.
 */
#include "app/settings_failure_notice.h"

namespace tamsor::app {

namespace {

using platform::ProfileWriteError;

struct FailureTexts {
    const char* logName;
    const char* reason;
    const char* remedy;
};

// Refused has empty user texts because IsFileFailure keeps it out of the message box, so only its
// log name is used. Any error not named here gets the generic write-failure texts.
FailureTexts TextsOf(ProfileWriteError error) {
    switch (error) {
        case ProfileWriteError::Refused:
            return {"cannot stand in a line", "", ""};
        case ProfileWriteError::NotAFile:
            return {"not a regular file", "该位置是一个文件夹或特殊文件，而不是设置文件。",
                    "请将它删除或改名。"};
        case ProfileWriteError::TooLarge:
            return {"too large", "该文件过大。", "请将它删除或改名。"};
        case ProfileWriteError::Unreadable:
            return {"unreadable", "该文件无法读取。", "请检查它的权限，或将它删除。"};
        case ProfileWriteError::OtherOwner:
            return {"owned by another user", "该文件属于其他用户，本程序不使用它。",
                    "请让该用户或管理员将它删除。"};
        case ProfileWriteError::FolderNotWritable:
            return {"folder not writable", "所在的文件夹不存在或无法写入。",
                    "请确认该文件夹可以写入，或用环境变量 TAMSOR_SETTINGS_DIR "
                    "指定一个可以写入的文件夹。"};
        case ProfileWriteError::NoSpace:
            return {"disk full", "磁盘空间不足。", "请释放一些磁盘空间。"};
        default:
            return {"write failed", "写入时出错。", "请检查磁盘。"};
    }
}

// Failures of the file, as opposed to a value that no file could hold.
bool IsFileFailure(ProfileWriteError error) {
    return error != ProfileWriteError::None && error != ProfileWriteError::Refused;
}

}  // namespace

std::string SettingsFailureText(const std::string& path, ProfileWriteError error) {
    const FailureTexts texts = TextsOf(error);
    // Example for NoSpace: the header line, then the path on its own line, then the disk-space
    // reason with its remedy right after it on one line, then the closing line.
    return std::string("设置无法保存到文件：\n") + path + "\n" + texts.reason + texts.remedy +
           "\n在此之前，更改的设置不会被保存。";
}

NoticedProfileFile::NoticedProfileFile(std::unique_ptr<platform::ProfileFile> file,
                                       platform::MessageBoxes& boxes)
    : file_(std::move(file)), boxes_(boxes) {}

std::string NoticedProfileFile::Read(const std::string& path, const std::string& section,
                                     const std::string& key) {
    return file_->Read(path, section, key);
}

platform::ProfileWriteResult NoticedProfileFile::Write(const std::string& path,
                                                       const std::string& section,
                                                       const std::string& key,
                                                       const std::string& value) {
    // A successful write returns unchanged, with no log and no message.
    const platform::ProfileWriteResult result = file_->Write(path, section, key, value);
    if (result) {
        return result;
    }
    // Names only: a value may be the account.
    qCWarning(platform::lcSettings, "cannot save [%s] %s in %s: %s", section.c_str(), key.c_str(),
              path.c_str(), TextsOf(result.error).logName);
    // exchange sets told_ and returns the old value, so only the first file failure of this object
    // shows the box, even when writes race on several threads. Later failures are still logged.
    if (IsFileFailure(result.error) && !told_.exchange(true)) {
        boxes_.Show(kSettingsNoticeTitle, SettingsFailureText(path, result.error),
                    platform::MessageIcon::Warning);
    }
    return result;
}

platform::Platform WithSettingsNotice(platform::Platform services) {
    // The wrapper takes over the old profile file and keeps a reference to the object
    // services.messageBoxes points to, so that pointer must be set here.
    services.profileFile = std::make_unique<NoticedProfileFile>(std::move(services.profileFile),
                                                                *services.messageBoxes);
    return services;
}

}  // namespace tamsor::app
