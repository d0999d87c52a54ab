#include <memory>

#include "platform/adapters/simulated_adapters.h"
#include "platform/internet/simulated_internet.h"
#include "platform/platform.h"
#include "platform/remote_access/simulated_remote_access.h"
#include "platform/system/real_system.h"
#include "platform/system/simulated_system.h"

namespace tamsor::platform {

Platform MakePlatform(const Configuration& config) {
    Platform platform;
    platform.config = config;
    platform.remoteAccess = std::make_unique<SimulatedRemoteAccess>();
    platform.adapters = std::make_unique<SimulatedAdapters>();
    platform.internet = std::make_unique<SimulatedInternet>();
    platform.tempDirectory = std::make_unique<RealTempDirectory>();
    platform.autostart = std::make_unique<SimulatedAutostart>();
    platform.singleInstance = std::make_unique<SimulatedSingleInstance>();
    platform.osVersion = std::make_unique<RealOsVersion>();
    platform.secretStore = std::make_unique<SimulatedSecretStore>();
    platform.messageBoxes = std::make_unique<QtMessageBoxes>();
    platform.processControl = std::make_unique<RealProcessControl>();
    return platform;
}

Platform MakeSimulatedPlatform(const Configuration& config, const std::string& tempDir) {
    Platform platform;
    platform.config = config;
    platform.remoteAccess = std::make_unique<SimulatedRemoteAccess>();
    platform.adapters = std::make_unique<SimulatedAdapters>();
    platform.internet = std::make_unique<SimulatedInternet>();
    platform.tempDirectory = std::make_unique<SimulatedTempDirectory>(tempDir);
    platform.autostart = std::make_unique<SimulatedAutostart>();
    platform.singleInstance = std::make_unique<SimulatedSingleInstance>();
    platform.keyStates = std::make_unique<SimulatedKeyStates>();
    platform.osVersion = std::make_unique<SimulatedOsVersion>();
    platform.secretStore = std::make_unique<SimulatedSecretStore>();
    platform.messageBoxes = std::make_unique<SimulatedMessageBoxes>();
    platform.processControl = std::make_unique<SimulatedProcessControl>();
    return platform;
}

}  // namespace tamsor::platform
