#include <memory>

#include "platform/adapters/kernel_adapters.h"
#include "platform/adapters/networkmanager_adapters.h"
#include "platform/adapters/simulated_adapters.h"
#include "platform/blocking/networkmanager_network_block.h"
#include "platform/blocking/simulated_network_block.h"
#include "platform/internet/curl_internet.h"
#include "platform/internet/simulated_internet.h"
#include "platform/notifications/dbus_notifications.h"
#include "platform/notifications/simulated_notifications.h"
#include "platform/platform.h"
#include "platform/remote_access/networkmanager_remote_access.h"
#include "platform/remote_access/simulated_remote_access.h"
#include "platform/system/ini_profile_file.h"
#include "platform/system/keychain_secret_store.h"
#include "platform/system/real_system.h"
#include "platform/system/simulated_secret_store.h"
#include "platform/system/simulated_system.h"
#include "platform/system/unix_single_instance.h"
#include "platform/system/x11_key_states.h"
#include "platform/system/xdg_autostart.h"
#include "platform/toolkit/qt_message_boxes.h"
#include "platform/unavailable_services.h"

namespace tamsor::platform {

Platform MakePlatform(const Configuration& config) {
    Platform platform;
    platform.config = config;
    // The dialer and the adapters run simulated only when asked to; a back end
    // without a system implementation yet fails as an unreachable service does.
    if (config.dialer == "simulated") {
        platform.remoteAccess = std::make_unique<SimulatedRemoteAccess>();
    } else if (config.dialer.empty() || config.dialer == "networkmanager") {
        platform.remoteAccess = std::make_unique<NetworkManagerRemoteAccess>();
    } else {
        platform.remoteAccess = std::make_unique<UnavailableRemoteAccess>();
    }
    // Adapters: NetworkManager's devices where the daemon runs (no root needed),
    // else the kernel's interfaces through rtnetlink; an unknown name gets the
    // unavailable stand-in.
    if (config.adapters == "simulated") {
        platform.adapters = std::make_unique<SimulatedAdapters>();
    } else if (config.adapters == "networkmanager" ||
               (config.adapters.empty() && NetworkManagerAdapters::Running())) {
        platform.adapters = std::make_unique<NetworkManagerAdapters>();
    } else if (config.adapters == "kernel" || config.adapters.empty()) {
        platform.adapters = std::make_unique<KernelAdapters>();
    } else {
        platform.adapters = std::make_unique<UnavailableAdapters>();
    }
    // The block needs NetworkManager and says so when it is not there; it runs
    // simulated with the simulated adapters.
    if (config.adapters == "simulated") {
        platform.networkBlock = std::make_unique<SimulatedNetworkBlock>();
    } else {
        platform.networkBlock = std::make_unique<NetworkManagerNetworkBlock>();
    }
    // A dial through NetworkManager finds its server's way open through a block
    // in place, by address when the block holds the name servers.
    if (auto* dialer = dynamic_cast<NetworkManagerRemoteAccess*>(platform.remoteAccess.get())) {
        dialer->SetBeforeDial([block = platform.networkBlock.get()](const std::string& gateway) {
            return block->BeforeDial(gateway);
        });
    }
    platform.internet = std::make_unique<CurlInternet>(config);
    platform.profileFile = std::make_unique<IniProfileFile>();
    platform.tempDirectory = std::make_unique<RealTempDirectory>();
    platform.autostart = std::make_unique<XdgAutostart>();
    platform.singleInstance = std::make_unique<UnixSingleInstance>(config.instanceScope);
    // The keyboard is read system-wide from the X server the windows are on,
    // and only then: a Wayland session has no such source, and an X server
    // beside it (XWayland) never sees the keys typed into the program's own
    // Wayland windows.
    if (config.windowPlatform == "xcb") {
        platform.keyStates = std::make_unique<X11KeyStates>();
    }
    platform.osVersion = std::make_unique<RealOsVersion>();
    platform.secretStore = std::make_unique<KeychainSecretStore>();
    if (config.messageBoxes == "stderr") {
        platform.messageBoxes = std::make_unique<StderrMessageBoxes>();
    } else {
        platform.messageBoxes = std::make_unique<QtMessageBoxes>();
    }
    // Named after the desktop entry, whose icon the notification shows.
    platform.notifications = std::make_unique<DbusNotifications>("tamsor");
    platform.processControl = std::make_unique<RealProcessControl>();
    return platform;
}

Platform MakeSimulatedPlatform(const Configuration& config, const std::string& tempDir) {
    Platform platform;
    platform.config = config;
    platform.remoteAccess = std::make_unique<SimulatedRemoteAccess>();
    platform.adapters = std::make_unique<SimulatedAdapters>();
    platform.networkBlock = std::make_unique<SimulatedNetworkBlock>();
    // Real HTTP, with a reachability probe the test sets.
    platform.internet = std::make_unique<SimulatedInternet>(std::make_unique<CurlInternet>(config));
    platform.profileFile = std::make_unique<IniProfileFile>();
    platform.tempDirectory = std::make_unique<SimulatedTempDirectory>(tempDir);
    platform.autostart = std::make_unique<SimulatedAutostart>();
    platform.singleInstance = std::make_unique<SimulatedSingleInstance>();
    platform.keyStates = std::make_unique<SimulatedKeyStates>();
    platform.osVersion = std::make_unique<SimulatedOsVersion>();
    platform.secretStore = std::make_unique<SimulatedSecretStore>();
    platform.messageBoxes = std::make_unique<SimulatedMessageBoxes>();
    platform.notifications = std::make_unique<SimulatedNotifications>();
    platform.processControl = std::make_unique<SimulatedProcessControl>();
    return platform;
}

}  // namespace tamsor::platform
