// The settings file in the user's configuration folder: a file of an older
// version in the temporary directory is taken over once, a newer one is never
// overwritten, and emptying the temporary directory (a reboot) loses nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <map>
#include <string>

#include "tests/app/app_fixture.h"
#include "tests/platform/test_files.h"

namespace tamsor::app {
namespace {

using tamsor::testing::ReadBytes;

// Each test gets a fresh configuration folder of its own, so the old place (Tamsor.INI in TempDir)
// and the new place (Tamsor.INI under that folder's "tamsor") can be prepared separately before
// the program starts.
class SettingsLocationTest : public AppFixture {
protected:
    // Only the settings home is changed; everything else stays as AppFixture configures it.
    platform::Configuration Config() const override {
        platform::Configuration config = AppFixture::Config();
        config.settingsHome = SettingsHome();
        return config;
    }
    // The "tamsor" folder is not created here; a test that writes at the new place before a start
    // calls mkpath first.
    std::string SettingsHome() const { return configHome_.path().toStdString() + "/tamsor"; }
    // The fixture's settings file becomes the new place, and the tests expect
    // process->settingsPath to equal it once the program has started.
    std::string SettingsFile() const override { return SettingsHome() + "/Tamsor.INI"; }
    std::string OldSettingsFile() const { return TempDir() + "/Tamsor.INI"; }

    // Writes one key straight into any file, without the program. A failed ASSERT returns only
    // from this helper, so the calling test goes on after the failure is recorded.
    static void WriteAt(const std::string& path, service::SettingKey key,
                        const std::string& value) {
        platform::IniProfileFile file;
        ASSERT_TRUE(file.Write(path, std::string(key.section), std::string(key.key), value));
    }
    // Reads a key from a given path rather than the program's settings path, so the file left at
    // the old place can be checked.
    static std::string ReadAt(const std::string& path, service::SettingKey key) {
        platform::IniProfileFile file;
        return file.Read(path, std::string(key.section), std::string(key.key));
    }

    // The program ends and starts again; with `emptyTemp`, the temporary
    // directory is emptied in between, as a reboot does.
    void Restart(bool emptyTemp) {
        // The windows are built on the process, so they go first and are made again after it.
        windows.reset();
        process.reset();
        if (emptyTemp) {
            // removeRecursively deletes the directory itself, so mkpath has to create it again,
            // empty, before the next start.
            ASSERT_TRUE(QDir(QString::fromStdString(TempDir())).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(TempDir())));
        }
        process = MakeProcess();
        windows = std::make_unique<Windows>(*process);
        // Start() runs the start-up, which looks for a file at the old place.
        windows->Start();
    }

    // Keyed by key name alone, not by section: two keys of the same name in different sections
    // would fall into one entry.
    std::map<std::string, std::string> EverySetting() {
        std::map<std::string, std::string> values;
        for (const service::SettingKey key : service::kAllSettingKeys) {
            values[std::string(key.key)] = ReadSetting(key);
        }
        return values;
    }

private:
    // Removed together with the fixture, so no settings carry over from one test to the next.
    QTemporaryDir configHome_;
};

TEST_F(SettingsLocationTest, AFileAtTheOldPlaceIsMovedOnce) {
    WriteAt(OldSettingsFile(), service::kRememberPassword, "yes");
    WriteAt(OldSettingsFile(), service::kAccount, "moved");
    // Taken before the start so the moved file can be compared byte for byte.
    const std::string oldBytes = ReadBytes(OldSettingsFile());
    windows->Start();

    EXPECT_EQ(process->settingsPath, SettingsFile());
    EXPECT_EQ(windows->login.编辑框_帐号->Text(), "moved");
    EXPECT_EQ(windows->login.rememberBox.Tag(), "yes");
    EXPECT_EQ(ReadBytes(SettingsFile()), oldBytes);
    // Owner read and write only, whatever mode the old file had.
    EXPECT_EQ(tamsor::testing::PermissionBits(SettingsFile()), 0600u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(OldSettingsFile())));

    // An older copy run in between leaves a file at the old place again: the
    // next start keeps the settings it has.
    WriteAt(OldSettingsFile(), service::kAccount, "stale");
    // The temporary directory is kept, so the stale file stays where it was written.
    Restart(false);
    EXPECT_EQ(windows->login.编辑框_帐号->Text(), "moved");
    EXPECT_EQ(ReadSetting(service::kAccount), "moved");
    // The stale file is neither read nor removed.
    EXPECT_EQ(ReadAt(OldSettingsFile(), service::kAccount), "stale");
}

TEST_F(SettingsLocationTest, ANewerFileAtTheNewPlaceIsNeverOverwritten) {
    WriteAt(OldSettingsFile(), service::kRememberPassword, "yes");
    WriteAt(OldSettingsFile(), service::kAccount, "older");
    WriteAt(OldSettingsFile(), service::kProtocol, "L2TP");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(SettingsHome())));
    WriteSetting(service::kRememberPassword, "yes");
    WriteSetting(service::kAccount, "newer");
    const std::string oldBytes = ReadBytes(OldSettingsFile());
    windows->Start();

    EXPECT_EQ(windows->login.编辑框_帐号->Text(), "newer");
    EXPECT_EQ(ReadSetting(service::kAccount), "newer");
    EXPECT_EQ(ReadSetting(service::kProtocol), "");
    // When the new file wins, the old one is left exactly as it was.
    EXPECT_EQ(ReadBytes(OldSettingsFile()), oldBytes);
}

TEST_F(SettingsLocationTest, EverySettingSurvivesAReboot) {
    remoteAccess().SetStepDelay(std::chrono::milliseconds(0));
    windows->Start();
    // Pressing the label toggles the box as a click on it would.
    windows->login.rememberBox.label->pressed();
    SignIn("test", "test123");
    ASSERT_TRUE(windows->Main().IsLoaded());
    windows->Main().startWithSystemBox.label->pressed();
    ASSERT_EQ(ReadSetting(service::kStartWithSystem), "yes");
    WriteSetting(service::kProtocol, "L2TP");
    WriteSetting(service::kMinimiseAfterConnect, "yes");
    WriteSetting(service::kScheduledReconnect, "yes");
    WriteSetting(service::kScheduledReconnectSeconds, "30");
    WriteSetting(service::kKillSwitch, "yes");
    WriteSetting(service::kKillSwitchAdapter, "eth0");
    WriteSetting(service::kAutoReconnect, "yes");
    const std::map<std::string, std::string> before = EverySetting();
    // Checks that the snapshot holds real values before the reboot is compared against it.
    ASSERT_EQ(before.at("User"), "test");
    ASSERT_EQ(before.at("JiZhu"), "yes");

    // The temporary directory, the old place, is emptied, so everything has to come back from the
    // configuration folder.
    Restart(true);
    EXPECT_EQ(EverySetting(), before);
    EXPECT_EQ(windows->login.编辑框_帐号->Text(), "test");
    EXPECT_EQ(windows->login.rememberBox.Tag(), "yes");
    SignIn("test", "test123");
    ASSERT_TRUE(windows->Main().IsLoaded());
    // The option box reads as the autostart entry is: ticked, and registered.
    EXPECT_EQ(windows->Main().startWithSystemBox.Tag(), "yes");
    EXPECT_TRUE(process->platform.autostart->IsRegistered("app_tests"));
    EXPECT_EQ(process->windowValues.protocol, "L2TP");
    EXPECT_EQ(windows->Main().minimiseAfterConnectBox.Tag(), "yes");
    EXPECT_EQ(windows->Main().scheduledReconnectBox.Tag(), "yes");
    EXPECT_EQ(windows->Main().killSwitchBox.Tag(), "yes");
    EXPECT_EQ(windows->Main().autoReconnectBox.Tag(), "yes");
}

}  // namespace
}  // namespace tamsor::app
