#pragma once
// Settings that cannot be saved are not lost in silence. Every failed write is
// logged (category "tamsor.settings", off unless enabled, for example with
// QT_LOGGING_RULES="tamsor.settings.warning=true"), and the first time the file
// itself refuses a write the user is told, once a run, where the file is and
// what to do about it.
#include <atomic>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/system/log_categories.h"
#include "platform/system/profile_file.h"
#include "platform/system/system_services.h"

namespace tamsor::app {

// The message's title and text for a write to `path` that failed for `error`.
inline constexpr const char* kSettingsNoticeTitle = "友情提醒:";
std::string SettingsFailureText(const std::string& path, platform::ProfileWriteError error);

// A profile file that reports its failed writes.
class NoticedProfileFile : public platform::ProfileFile {
public:
    NoticedProfileFile(std::unique_ptr<platform::ProfileFile> file, platform::MessageBoxes& boxes);

    std::string Read(const std::string& path, const std::string& section,
                     const std::string& key) override;
    platform::ProfileWriteResult Write(const std::string& path, const std::string& section,
                                       const std::string& key, const std::string& value) override;

private:
    std::unique_ptr<platform::ProfileFile> file_;
    platform::MessageBoxes& boxes_;
    std::atomic<bool> told_{false};
};

// The platform services with the profile file wrapped so, as the program uses them.
platform::Platform WithSettingsNotice(platform::Platform services);

}  // namespace tamsor::app
