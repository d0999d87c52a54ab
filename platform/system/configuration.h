#pragma once
// Settings of the installation, not of the user: compiled-in defaults that the
// environment variables of the same names override.
#include <string>

namespace tamsor::platform {

struct Configuration {
    std::string primaryBaseUrl;   // TAMSOR_PRIMARY_BASE_URL
    std::string fallbackBaseUrl;  // TAMSOR_FALLBACK_BASE_URL
    std::string onlineProbeUrl;   // TAMSOR_ONLINE_PROBE_URL
    std::string defaultServer;    // TAMSOR_DEFAULT_SERVER
    std::string caFile;           // TAMSOR_CA_FILE: an extra CA for HTTPS, empty for none
    std::string dialer;           // TAMSOR_DIALER: "networkmanager" (default) or "simulated"
    std::string adapters;         // TAMSOR_ADAPTERS: "networkmanager", "kernel" or
                                  // "simulated"; empty (default): NetworkManager when
                                  // it runs, else the kernel
    std::string messageBoxes;     // TAMSOR_MESSAGE_BOXES: "window" (default) or "stderr"
    std::string instanceScope;    // TAMSOR_INSTANCE_SCOPE: empty (default), or a scope of its
                                  // own for the single-instance guard (test runs)
    std::string dataHome;         // the user's data folder: XDG_DATA_HOME when absolute,
                                  // else $HOME/.local/share; empty (the default, and
                                  // tests): user data such as the IP history stays
                                  // in memory
    std::string settingsHome;     // the folder of the settings file: TAMSOR_SETTINGS_DIR,
                                  // else $XDG_CONFIG_HOME/tamsor (when absolute), else
                                  // $HOME/.config/tamsor; empty (the default, and
                                  // tests): the temporary-files directory, the place
                                  // of older versions
    std::string windowPlatform;   // the window toolkit's platform ("xcb", "wayland", ...), set
                                  // by the entry once the toolkit has chosen: the
                                  // system-wide key source opens on "xcb" only

    static Configuration Defaults();
    static Configuration FromEnvironment();
};

}  // namespace tamsor::platform
