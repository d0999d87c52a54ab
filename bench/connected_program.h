#pragma once
// The whole program for a benchmark: the stand-in service on loopback, a private
// session bus for the script control, the simulated dialer with zero dial time
// and the real clock; signed in as the test account and connected, with the
// settings it was given written before the start.
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "app/script_control.h"
#include "app/windows.h"
#include "platform/adapters/simulated_adapters.h"
#include "platform/remote_access/simulated_remote_access.h"
#include "platform/system/ini_profile_file.h"
#include "service/settings.h"
#include "tools/standin-service/standin_service.h"

namespace tamsor::bench {

[[noreturn]] inline void Die(const std::string& why) {
    std::fprintf(stderr, "bench: %s\n", why.c_str());
    std::abort();
}

// Serves the window's events until `done`; false after 20 s.
template <class Condition>
bool ServeUntil(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 2);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

struct ConnectedProgram {
    explicit ConnectedProgram(
        const std::vector<std::pair<service::SettingKey, std::string>>& settings = {}) {
        if (!temp.isValid()) {
            Die("no temporary folder");
        }
        std::string error;
        if (!standin.Start(&error)) {
            Die("stand-in: " + error);
        }
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
        if (!bus.waitForStarted() || !ServeUntil([&] { return bus.canReadLine(); })) {
            Die("no dbus-daemon");
        }
        const std::string busAddress = QString::fromUtf8(bus.readLine()).trimmed().toStdString();
        platform::IniProfileFile file;
        for (const auto& [key, value] : settings) {
            file.Write(temp.path().toStdString() + "/Tamsor.INI", std::string(key.section),
                       std::string(key.key), value);
        }

        platform::Configuration config = platform::Configuration::Defaults();
        config.primaryBaseUrl = standin.HttpsBaseUrl();
        config.fallbackBaseUrl = standin.HttpBaseUrl();
        config.onlineProbeUrl = standin.HttpBaseUrl() + "/probe";
        config.caFile = standin.CaFile();
        process = std::make_unique<app::Process>(
            platform::MakeSimulatedPlatform(config, temp.path().toStdString()));
        dynamic_cast<platform::SimulatedRemoteAccess&>(*process->platform.remoteAccess)
            .SetStepDelay(std::chrono::milliseconds(0));
        // The sign-in key's system-wide source as a desktop session has it: an
        // event watch on X11 and none on Wayland, neither of which wakes the
        // program while no key is pressed. The simulated source can only be
        // polled (every 10 ms), which would be all this bench measures.
        process->platform.keyStates.reset();
        windows = std::make_unique<app::Windows>(*process);
        windows->Start();
        windows->login.编辑框_帐号->SetText("test");
        windows->login.编辑框_密码->SetText("test123");
        windows->login.超级按钮_登录->click();
        if (!ServeUntil(
                [&] { return windows->Main().IsLoaded() && !windows->login.IsVisible(); })) {
            Die("no sign-in");
        }
        scripts = std::make_unique<app::ScriptControl>(*process, *windows);
        if (!scripts->Offer(busAddress, &error)) {
            Die("control service: " + error);
        }
        windows->Main().超级按钮_连接->click();
        if (!ServeUntil([&] { return scripts->Status().publicIp != ""; }) ||
            !process->workers.WaitAll(std::chrono::seconds(20))) {
            Die("no address after connect");
        }
    }
    ~ConnectedProgram() {
        scripts.reset();
        windows.reset();
        process.reset();
        standin.Stop();
        bus.kill();
        bus.waitForFinished();
    }

    QTemporaryDir temp;
    standin::StandinService standin;
    QProcess bus;
    std::unique_ptr<app::Process> process;
    std::unique_ptr<app::Windows> windows;
    std::unique_ptr<app::ScriptControl> scripts;

    platform::SimulatedRemoteAccess& dialer() {
        return dynamic_cast<platform::SimulatedRemoteAccess&>(*process->platform.remoteAccess);
    }
    platform::SimulatedAdapters& adapters() {
        return dynamic_cast<platform::SimulatedAdapters&>(*process->platform.adapters);
    }
};

}  // namespace tamsor::bench
