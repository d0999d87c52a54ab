#pragma once
// Every operating-system service the program uses, behind one interface each.
// The back ends are chosen in one place (platform_factory.cpp).
#include <memory>

#include "platform/adapters/adapters.h"
#include "platform/blocking/network_block.h"
#include "platform/internet/internet.h"
#include "platform/notifications/notifications.h"
#include "platform/remote_access/remote_access.h"
#include "platform/system/configuration.h"
#include "platform/system/profile_file.h"
#include "platform/system/system_services.h"

namespace tamsor::platform {

struct Platform {
    Configuration config;
    std::unique_ptr<RemoteAccess> remoteAccess;
    std::unique_ptr<Adapters> adapters;
    std::unique_ptr<NetworkBlock> networkBlock;
    std::unique_ptr<Internet> internet;
    std::unique_ptr<ProfileFile> profileFile;
    std::unique_ptr<TempDirectory> tempDirectory;
    std::unique_ptr<Autostart> autostart;
    std::unique_ptr<SingleInstance> singleInstance;
    std::unique_ptr<KeyStates> keyStates;  // null when no key source exists
    std::unique_ptr<OsVersion> osVersion;
    std::unique_ptr<SecretStore> secretStore;
    std::unique_ptr<MessageBoxes> messageBoxes;
    std::unique_ptr<Notifications> notifications;
    std::unique_ptr<ProcessControl> processControl;
};

// The real back ends, chosen from the configuration.
Platform MakePlatform(const Configuration& config);

// Simulated back ends throughout, with real HTTP and a real profile file under
// `tempDir`, for tests.
Platform MakeSimulatedPlatform(const Configuration& config, const std::string& tempDir);

}  // namespace tamsor::platform
