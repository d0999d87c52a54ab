/*
 * Tests the settings store kept in an INI profile file. It covers the settings path built from a
 * temporary directory, the exact-match yes check, and a write-then-read of every key through a
 * file stored in code page 936 rather than UTF-8. Settings never writes the password key, but it
 * can read that key and blank it through ClearStoredPassword.
 */
#include "service/settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <sstream>
#include <string>

#include "platform/system/gb18030.h"
#include "platform/system/ini_profile_file.h"
#include "platform/system/simulated_system.h"
#include "tests/platform/test_files.h"

namespace tamsor::service {
namespace {

using tamsor::testing::ReadBytes;
using tamsor::testing::WriteBytes;

// A trailing slash on the directory is not doubled, and non-ASCII directory names pass through
// unchanged.
TEST(SettingsPathTest, AppendsTheFileNameWithOneSlash) {
    const std::pair<std::string, std::string> cases[] = {
        {"/tmp", "/tmp/Tamsor.INI"},
        {"/tmp/", "/tmp/Tamsor.INI"},
        {"/home/用户/tmp", "/home/用户/tmp/Tamsor.INI"},
    };
    for (const auto& [tempDir, expected] : cases) {
        platform::SimulatedTempDirectory temp(tempDir);
        EXPECT_EQ(SettingsPath(temp), expected);
    }
}

TEST(IsYesTest, OnlyExactlyYes) {
    EXPECT_TRUE(IsYes("yes"));
    // The comparison is case-sensitive and untrimmed, so any difference in letters, case or
    // surrounding blanks gives false.
    for (const std::string other : {"", "no", "Yes", "YES", "yes ", " yes", "y", "1", "true"}) {
        EXPECT_FALSE(IsYes(other)) << other;
    }
}

class SettingsTest : public ::testing::Test {
protected:
    // settings_ is built from file_ and from Path(), which reads dir_. Both must therefore be
    // declared before settings_ so they exist when it is initialised.
    std::string Path() const { return dir_.filePath(QStringLiteral("Tamsor.INI")).toStdString(); }

    QTemporaryDir dir_;
    platform::IniProfileFile file_;
    Settings settings_{file_, Path()};
};

// The password key is skipped because writing it fails. The expected text gives each written key
// its own section header line, in the order of kAllSettingKeys, with CR LF line ends.
TEST_F(SettingsTest, EveryKeyRoundTripsThroughACodePage936File) {
    std::string expectedFile;
    int n = 0;
    for (const SettingKey key : kAllSettingKeys) {
        if (key.key == kPassword.key) {
            continue;
        }
        const std::string value = "值" + std::to_string(++n);
        ASSERT_TRUE(settings_.Write(key, value)) << key.key;
        expectedFile +=
            "[" + std::string(key.section) + "]\r\n" + std::string(key.key) + "=" + value + "\r\n";
    }
    // The counter restarts so each read lines up with the value written for the same key in the
    // first loop.
    n = 0;
    for (const SettingKey key : kAllSettingKeys) {
        if (key.key != kPassword.key) {
            EXPECT_EQ(settings_.Read(key), "值" + std::to_string(++n)) << key.key;
        }
    }
    const std::string bytes = ReadBytes(Path());
    // The non-ASCII values must leave the file invalid as UTF-8, and decoding it as GB18030 must
    // give exactly the expected text.
    EXPECT_FALSE(platform::IsValidUtf8(bytes)) << "the file must not be UTF-8";
    EXPECT_EQ(platform::Gb18030ToUtf8(bytes), expectedFile);
}

TEST_F(SettingsTest, ReadsAHandWrittenCodePage936File) {
    // [线路模式] XianLu=静态线路 and [连接方式] XieYi=SSTP in code page 936, CR LF.
    WriteBytes(Path(),
               "[\xCF\xDF\xC2\xB7\xC4\xA3\xCA\xBD]\r\nXianLu=\xBE\xB2\xCC\xAC\xCF\xDF\xC2\xB7\r\n"
               "[\xC1\xAC\xBD\xD3\xB7\xBD\xCA\xBD]\r\nXieYi=SSTP\r\n");
    EXPECT_EQ(settings_.Read(kLineMode), "静态线路");
    EXPECT_EQ(settings_.Read(kProtocol), "SSTP");
    // A key that is absent from the file reads as empty text.
    EXPECT_EQ(settings_.Read(kServer), "");
}

TEST_F(SettingsTest, PasswordIsNeverWrittenButCanBeBlanked) {
    ASSERT_TRUE(settings_.Write(kAccount, "user"));
    const std::string before = ReadBytes(Path());
    // The write is refused both for the key itself and for the same name in upper case, and the
    // file stays the same byte for byte.
    EXPECT_FALSE(settings_.Write(kPassword, "secret"));
    EXPECT_FALSE(settings_.Write({kPassword.section, "PASSWORD"}, "secret"));
    EXPECT_EQ(ReadBytes(Path()), before);

    WriteBytes(Path(), before + "[\xC3\xDC\xC2\xEB]\r\nPassword=plain\r\n");
    EXPECT_EQ(settings_.Read(kPassword), "plain");
    // ClearStoredPassword keeps the key line but leaves its value empty, as the final byte
    // comparison shows, rather than removing the line.
    ASSERT_TRUE(settings_.ClearStoredPassword());
    EXPECT_EQ(settings_.Read(kPassword), "");
    EXPECT_EQ(ReadBytes(Path()), before + "[\xC3\xDC\xC2\xEB]\r\nPassword=\r\n");
}

}  // namespace
}  // namespace tamsor::service
