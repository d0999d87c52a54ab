// Settings files that cannot be written, and the reason each write gives. The
// writer runs in a child process of its own; under root it runs as another
// user, since root would be let through where a user is not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <functional>
#include <string>

#include "platform/system/ini_profile_file.h"
#include "tests/platform/test_files.h"

namespace tamsor::platform {
namespace {

using testing::WriteBytes;

constexpr uid_t kNobody = 65534;

struct Place {
    std::string folder;
    std::string path;
    uid_t writer;  // the user the write runs as
    bool asRoot;   // the test runs as root
};

struct RefusalCase {
    const char* what;
    std::function<void(const Place&)> setUp;
    ProfileWriteError expected;
    bool needsRoot;  // it needs a file of a user other than the writer
};

// Makes `path` belong to the writer when the writer is another user than the test.
void GiveToWriter(const Place& place, const std::string& path) {
    if (place.asRoot) {
        ASSERT_EQ(::chown(path.c_str(), place.writer, place.writer), 0) << path;
    }
}

// The error of one write by the writer, run in a child process.
ProfileWriteError WriteAs(const Place& place) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (place.asRoot && (::setgid(place.writer) != 0 || ::setuid(place.writer) != 0)) {
            ::_exit(100);
        }
        IniProfileFile file;
        ::_exit(static_cast<int>(file.Write(place.path, "S", "K", "v").error));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<ProfileWriteError>(WIFEXITED(status) ? WEXITSTATUS(status) : 101);
}

class SettingsFileRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SettingsFileRefusalTest, WriteIsRefusedWithItsReason) {
    const RefusalCase& c = GetParam();
    const bool root = ::geteuid() == 0;
    if (c.needsRoot && !root) {
        GTEST_SKIP() << "a file of another user needs root to set up";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Place place{dir.path().toStdString(),
                      dir.filePath(QStringLiteral("Tamsor.INI")).toStdString(),
                      root ? kNobody : ::geteuid(), root};
    GiveToWriter(place, place.folder);
    c.setUp(place);
    EXPECT_EQ(WriteAs(place), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileRefusalTest,
    ::testing::Values(
        RefusalCase{"directory",
                    [](const Place& place) {
                        ASSERT_EQ(::mkdir(place.path.c_str(), 0700), 0);
                        GiveToWriter(place, place.path);
                    },
                    ProfileWriteError::NotAFile, false},
        RefusalCase{"unreadable",
                    [](const Place& place) {
                        WriteBytes(place.path, "[S]\r\nK=old\r\n");
                        GiveToWriter(place, place.path);
                        ASSERT_EQ(::chmod(place.path.c_str(), 0), 0);
                    },
                    ProfileWriteError::Unreadable, false},
        RefusalCase{"folder_not_writable",
                    [](const Place& place) { ASSERT_EQ(::chmod(place.folder.c_str(), 0555), 0); },
                    ProfileWriteError::FolderNotWritable, false},
        // A file planted in a shared folder with the sticky bit, as the
        // temporary-files folder is: nobody but its owner may replace it.
        RefusalCase{"another_users_file_in_a_shared_folder",
                    [](const Place& place) {
                        ASSERT_EQ(::chown(place.folder.c_str(), 0, 0), 0);
                        ASSERT_EQ(::chmod(place.folder.c_str(), 01777), 0);
                        WriteBytes(place.path, "[S]\r\nK=planted\r\n");
                    },
                    ProfileWriteError::OtherOwner, true},
        RefusalCase{"too_large",
                    [](const Place& place) {
                        WriteBytes(place.path, "[S]\r\nK=v\r\n");
                        ASSERT_EQ(::truncate(place.path.c_str(), IniProfileFile::kMaxFileBytes + 1),
                                  0);
                        GiveToWriter(place, place.path);
                    },
                    ProfileWriteError::TooLarge, false}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
}  // namespace tamsor::platform
