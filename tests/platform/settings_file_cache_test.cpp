// The parsed settings file is kept: reading and writing keys does not read the
// whole file again unless it changed on disk, and a large file's other lines
// are kept byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/system/ini_profile_file.h"
#include "tests/platform/test_files.h"

namespace tamsor::platform {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

// Dates the file back, as a file written in an earlier session is.
void MakeOld(const std::string& path) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - 3600;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class SettingsFileCacheTest : public ::testing::Test {
protected:
    std::string Path() const { return dir_.filePath(QStringLiteral("Tamsor.INI")).toStdString(); }

    // A file of about `bytes` with many sections no one here knows, the one
    // known key in the middle.
    static std::string LargeFile(size_t bytes) {
        std::string text;
        for (size_t n = 0; text.size() < bytes / 2; ++n) {
            text += "[unknown " + std::to_string(n) + "]\r\nkey=some value of a program\r\n";
        }
        text += "[S]\r\nK=known\r\n";
        for (size_t n = 0; text.size() < bytes; ++n) {
            text += "; a comment line " + std::to_string(n) + "\n";
        }
        return text;
    }

    QTemporaryDir dir_;
    IniProfileFile file_;
};

TEST_F(SettingsFileCacheTest, LargeFileIsParsedOnceAndItsOtherLinesKept) {
    const std::string before = LargeFile(8 * 1024 * 1024);
    WriteBytes(Path(), before);
    MakeOld(Path());

    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(file_.Read(Path(), "S", "K"), "known");
        EXPECT_EQ(file_.Read(Path(), "unknown 7", "key"), "some value of a program");
        EXPECT_EQ(file_.Read(Path(), "absent", "key"), "");
    }
    for (const std::string typed : {"a", "ab", "abc"}) {
        ASSERT_TRUE(file_.Write(Path(), "S", "K", typed));
        EXPECT_EQ(file_.Read(Path(), "S", "K"), typed);
    }
    EXPECT_EQ(file_.Parses(), 1u);

    std::string expected = before;
    expected.replace(expected.find("K=known"), 7, "K=abc");
    EXPECT_EQ(ReadBytes(Path()), expected);
}

struct ChangeCase {
    const char* what;
    void (*change)(const std::string& path, const std::string& bytes);
};

class SettingsFileChangeTest : public SettingsFileCacheTest,
                               public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(SettingsFileChangeTest, ChangedFileIsReadAgain) {
    WriteBytes(Path(), "[S]\r\nK=one\r\n");
    MakeOld(Path());
    ASSERT_EQ(file_.Read(Path(), "S", "K"), "one");
    GetParam().change(Path(), "[S]\r\nK=two\r\n");
    EXPECT_EQ(file_.Read(Path(), "S", "K"), "two");
    EXPECT_EQ(file_.Parses(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SettingsFileChangeTest,
    ::testing::Values(
        // The same size, in place, within the same second: the times tell.
        ChangeCase{"rewritten_in_place", [](const std::string& path,
                                            const std::string& bytes) { WriteBytes(path, bytes); }},
        ChangeCase{"replaced_by_another_file",
                   [](const std::string& path, const std::string& bytes) {
                       WriteBytes(path + ".new", bytes);
                       MakeOld(path + ".new");
                       ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
                   }},
        ChangeCase{"written_by_another_program",
                   [](const std::string& path, const std::string& bytes) {
                       IniProfileFile other;
                       ASSERT_TRUE(other.Write(path, "S", "K", "two"));
                       (void)bytes;
                   }}),
    [](const auto& test) { return std::string(test.param.what); });

TEST_F(SettingsFileCacheTest, RemovedFileReadsEmpty) {
    WriteBytes(Path(), "[S]\r\nK=one\r\n");
    ASSERT_EQ(file_.Read(Path(), "S", "K"), "one");
    ASSERT_EQ(std::remove(Path().c_str()), 0);
    EXPECT_EQ(file_.Read(Path(), "S", "K"), "");
}

}  // namespace
}  // namespace tamsor::platform
