#pragma once
// The settings file and the remembered password as the sign-in window sees them.
#include "app/process.h"
#include "service/settings.h"

namespace tamsor::app {

// The one secret-store entry: the password of the remembered account.
inline constexpr const char* kPasswordSecretKey = "Tamsor/password";

inline service::Settings SettingsOf(Process& process) {
    return service::Settings(*process.platform.profileFile, process.settingsPath);
}

}  // namespace tamsor::app
