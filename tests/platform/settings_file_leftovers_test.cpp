// What a killed writer leaves beside the settings file, and what the first use
// of the file clears away: only leftovers of its own writes, of this user, old
// enough that no write can still be under way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/ini_profile_file.h"
#include "tests/platform/test_files.h"

namespace tamsor::platform {
namespace {

using testing::WriteBytes;

// Sets the modification time of `path` itself (a link is not followed).
void SetAge(const std::string& path, time_t seconds) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    // AT_SYMLINK_NOFOLLOW dates the link itself, so the link entry is 120 seconds old while its
    // target keeps the time of its write.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

enum class Kind { File, Link, Folder, FileOfAnotherUser };

// One entry beside the settings file: age is seconds before now, and removed is whether the first
// use must have deleted it.
struct Entry {
    std::string name;
    Kind kind;
    time_t age;
    bool removed;
};

TEST(SettingsFileLeftoversTest, FirstUseRemovesOnlyStaleLeftoversOfItsOwn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const bool root = ::geteuid() == 0;
    // Only plain files named dot, Tamsor.INI, dot and six letters or digits, aged 120 seconds or a
    // day, go; at 0 or 30 seconds, or with a wrong length, a hyphen, another name, no leading dot,
    // a link or a folder, they stay.
    std::vector<Entry> entries = {
        {".Tamsor.INI.Ab3dE9", Kind::File, 120, true},
        {".Tamsor.INI.x0x0x0", Kind::File, 3600 * 24, true},
        {".Tamsor.INI.Zz9Yy8", Kind::File, 0, false},  // a write under way elsewhere
        {".Tamsor.INI.Zz9Yy7", Kind::File, 30, false},
        {".Tamsor.INI.abc", Kind::File, 120, false},
        {".Tamsor.INI.abcdefg", Kind::File, 120, false},
        {".Tamsor.INI.Ab-dE9", Kind::File, 120, false},
        {".Other.INI.Ab3dE9", Kind::File, 120, false},
        {"Tamsor.INI.Ab3dE9", Kind::File, 120, false},
        {".Tamsor.INI.L1nkAb", Kind::Link, 120, false},
        {".Tamsor.INI.D1rAbc", Kind::Folder, 120, false},
    };
    // Giving a file to another owner needs root, so that case is added only then.
    if (root) {
        entries.push_back({".Tamsor.INI.0therU", Kind::FileOfAnotherUser, 120, false});
    }
    // The link points here; the last check shows the file behind it is left untouched.
    const std::string target = folder + "/target";
    WriteBytes(target, "keep me");
    for (const Entry& entry : entries) {
        const std::string path = folder + "/" + entry.name;
        switch (entry.kind) {
            case Kind::File:
            case Kind::FileOfAnotherUser:
                WriteBytes(path, "half a settings file");
                if (entry.kind == Kind::FileOfAnotherUser) {
                    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
                }
                break;
            case Kind::Link:
                ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
                break;
            case Kind::Folder:
                ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
                break;
        }
        // Dated only after it is made, since creating it stamps it with now.
        SetAge(path, entry.age);
    }

    IniProfileFile file;
    // No settings file exists, so the read gives empty; it is still the first use, which clears
    // the folder.
    EXPECT_EQ(file.Read(folder + "/Tamsor.INI", "S", "K"), "");

    for (const Entry& entry : entries) {
        const std::string path = folder + "/" + entry.name;
        // symlink_status looks at the entry itself, so a link counts as present whatever its
        // target.
        EXPECT_EQ(!std::filesystem::exists(std::filesystem::symlink_status(path)), entry.removed)
            << entry.name;
    }
    EXPECT_EQ(testing::ReadBytes(target), "keep me");
}

}  // namespace
}  // namespace tamsor::platform
