/*
 * Builds the installation's Configuration. Defaults fills in the compiled-in values;
 * FromEnvironment starts from those, lets each set and non-empty TAMSOR_ variable replace its
 * field, and derives the data and settings folders from the XDG variables and HOME. windowPlatform
 * is left empty here.
 */
#include "platform/system/configuration.h"

#include <cstdlib>

namespace tamsor::platform {

namespace {
void Override(std::string& value, const char* variable) {
    // An empty variable counts as unset, so TAMSOR_DIALER= keeps "networkmanager" instead of
    // clearing it.
    if (const char* text = std::getenv(variable); text != nullptr && *text != '\0') {
        value = text;
    }
}

// The XDG rule: a relative XDG_DATA_HOME is ignored.
std::string DataHomeFromEnvironment() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    // With HOME=/home/u and no absolute XDG_DATA_HOME the result is /home/u/.local/share; without
    // an absolute HOME it is empty.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/share";
    }
    return {};
}

// Settings outlive a reboot, so they sit in the user's configuration folder.
std::string SettingsHomeFromEnvironment() {
    // The program's own variable is taken as given, relative or not; only XDG_CONFIG_HOME and HOME
    // must be absolute.
    if (const char* own = std::getenv("TAMSOR_SETTINGS_DIR"); own != nullptr && *own != '\0') {
        return own;
    }
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/tamsor";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config/tamsor";
    }
    return {};
}
}  // namespace

Configuration Configuration::Defaults() {
    Configuration config;
    config.primaryBaseUrl = TAMSOR_PRIMARY_BASE_URL_DEFAULT;
    config.fallbackBaseUrl = TAMSOR_FALLBACK_BASE_URL_DEFAULT;
    config.onlineProbeUrl = TAMSOR_ONLINE_PROBE_URL_DEFAULT;
    config.defaultServer = TAMSOR_DEFAULT_SERVER_DEFAULT;
    config.dialer = "networkmanager";
    config.messageBoxes = "window";
    return config;
}

Configuration Configuration::FromEnvironment() {
    Configuration config = Defaults();
    Override(config.primaryBaseUrl, "TAMSOR_PRIMARY_BASE_URL");
    Override(config.fallbackBaseUrl, "TAMSOR_FALLBACK_BASE_URL");
    Override(config.onlineProbeUrl, "TAMSOR_ONLINE_PROBE_URL");
    Override(config.defaultServer, "TAMSOR_DEFAULT_SERVER");
    Override(config.caFile, "TAMSOR_CA_FILE");
    Override(config.dialer, "TAMSOR_DIALER");
    Override(config.adapters, "TAMSOR_ADAPTERS");
    Override(config.messageBoxes, "TAMSOR_MESSAGE_BOXES");
    Override(config.instanceScope, "TAMSOR_INSTANCE_SCOPE");
    config.dataHome = DataHomeFromEnvironment();
    config.settingsHome = SettingsHomeFromEnvironment();
    return config;
}

}  // namespace tamsor::platform
