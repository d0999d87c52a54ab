#pragma once
// A fresh program per test: the simulated platform with real HTTP against the
// stand-in service on loopback, a private temporary directory (where the settings
// file lives unless a test names a settings folder) and the real windows offscreen.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/windows.h"
#include "platform/internet/simulated_internet.h"
#include "platform/notifications/simulated_notifications.h"
#include "platform/remote_access/simulated_remote_access.h"
#include "platform/system/ini_profile_file.h"
#include "platform/system/manual_clock.h"
#include "platform/system/simulated_secret_store.h"
#include "platform/system/simulated_system.h"
#include "service/settings.h"
#include "tests/support/wait.h"
#include "tools/standin-service/standin_service.h"

namespace tamsor::app {

// Catalogue downloads that reached the stand-in, one request each.
inline size_t CatalogueRequests(const standin::StandinService& standin) {
    size_t count = 0;
    for (const auto& request : standin.Requests()) {
        count += request.target == "/serverlistpc_tamsor/" || request.target == "/getstaticiplist";
    }
    return count;
}

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tempDir_.isValid());
        std::string error;
        ASSERT_TRUE(standin.Start(&error)) << error;
        process = MakeProcess();
        windows = std::make_unique<Windows>(*process);
    }

    // A program on this test's settings, stand-in and hand-moved clock.
    std::unique_ptr<Process> MakeProcess() {
        return std::make_unique<Process>(platform::MakeSimulatedPlatform(Config(), TempDir()),
                                         clock);
    }

    virtual platform::Configuration Config() const {
        platform::Configuration config = platform::Configuration::Defaults();
        config.primaryBaseUrl = standin.HttpsBaseUrl();
        config.fallbackBaseUrl = standin.HttpBaseUrl();
        config.onlineProbeUrl = standin.HttpBaseUrl() + "/probe";
        config.caFile = standin.CaFile();
        config.defaultServer = "default.lines.tamsor.example";
        return config;
    }

    // Types into the sign-in boxes and presses the login button; returns once
    // the sign-in's worker has finished and its control writes have landed.
    // What the sign-in started (the main window's downloads) may still run.
    void SignIn(const std::string& account, const std::string& password) {
        windows->login.编辑框_帐号->SetText(account);
        windows->login.编辑框_密码->SetText(password);
        windows->login.超级按钮_登录->click();
        ASSERT_TRUE(WaitUntil([this] { return !process->signInThreadSlot.Running(); }));
        QCoreApplication::processEvents();
    }

    // Starts the program with dials that take no time and signs in as "test":
    // the main window is open.
    void StartSignedIn() {
        remoteAccess().SetStepDelay(std::chrono::milliseconds(0));
        windows->Start();
        SignIn("test", "test123");
        ASSERT_TRUE(windows->Main().IsLoaded());
    }

    void TearDown() override {
        windows.reset();
        process.reset();
        standin.Stop();
    }

    std::string TempDir() const { return tempDir_.path().toStdString(); }
    virtual std::string SettingsFile() const { return TempDir() + "/Tamsor.INI"; }

    // The settings file as another program would see it.
    std::string ReadSetting(service::SettingKey key) {
        platform::IniProfileFile file;
        return file.Read(SettingsFile(), std::string(key.section), std::string(key.key));
    }
    void WriteSetting(service::SettingKey key, const std::string& value) {
        platform::IniProfileFile file;
        ASSERT_TRUE(
            file.Write(SettingsFile(), std::string(key.section), std::string(key.key), value));
    }

    platform::SimulatedInternet& internet() {
        return dynamic_cast<platform::SimulatedInternet&>(*process->platform.internet);
    }
    platform::SimulatedRemoteAccess& remoteAccess() {
        return dynamic_cast<platform::SimulatedRemoteAccess&>(*process->platform.remoteAccess);
    }
    platform::SimulatedMessageBoxes& messageBoxes() {
        return dynamic_cast<platform::SimulatedMessageBoxes&>(*process->platform.messageBoxes);
    }
    platform::SimulatedNotifications& notifications() {
        return dynamic_cast<platform::SimulatedNotifications&>(*process->platform.notifications);
    }
    platform::SimulatedProcessControl& processControl() {
        return dynamic_cast<platform::SimulatedProcessControl&>(*process->platform.processControl);
    }
    platform::SimulatedSecretStore& secrets() {
        return dynamic_cast<platform::SimulatedSecretStore&>(*process->platform.secretStore);
    }
    platform::SimulatedKeyStates& keys() {
        return dynamic_cast<platform::SimulatedKeyStates&>(*process->platform.keyStates);
    }
    platform::SimulatedSingleInstance& singleInstance() {
        return dynamic_cast<platform::SimulatedSingleInstance&>(*process->platform.singleInstance);
    }

    // How many sign-in requests reached the service.
    size_t SignInRequests() const {
        size_t count = 0;
        for (const auto& request : standin.Requests()) {
            count += request.target.rfind("/userinfo/", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    static bool WaitUntil(const std::function<bool()>& condition) {
        return tamsor::testing::WaitUntil(condition);
    }

    standin::StandinService standin;
    // Time as the program sees it: it moves only when a test advances it.
    platform::ManualClock clock;
    std::unique_ptr<Process> process;
    std::unique_ptr<Windows> windows;

private:
    QTemporaryDir tempDir_;
};

}  // namespace tamsor::app
