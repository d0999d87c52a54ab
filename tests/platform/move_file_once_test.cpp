// Moving the settings file out of the shared temporary directory once: what is
// moved, what is never overwritten and what is never trusted.
#include "platform/system/move_file_once.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <functional>
#include <string>

#include "platform/system/safe_file.h"
#include "tests/platform/test_files.h"

namespace tamsor::platform {
namespace {

using tamsor::testing::IsRegularFile;
using tamsor::testing::PermissionBits;
using tamsor::testing::ReadBytes;
using tamsor::testing::WriteBytes;

// Size cap handed to MoveOwnFileOnce; a source of more bytes than this is refused as NotOurs.
constexpr size_t kMaxBytes = 1024;

// Two separate temporary directories stand for the old and the new place, each removed with the
// fixture.
class MoveFileOnceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(oldDir_.isValid());
        ASSERT_TRUE(newDir_.isValid());
    }
    std::string From() const {
        return oldDir_.filePath(QStringLiteral("Tamsor.INI")).toStdString();
    }
    std::string To() const { return newDir_.filePath(QStringLiteral("Tamsor.INI")).toStdString(); }
    // Every test moves with mode 0600 and the kMaxBytes cap.
    FileMove Move() { return MoveOwnFileOnce(From(), To(), 0600, kMaxBytes); }

    QTemporaryDir oldDir_;
    QTemporaryDir newDir_;
};

// The bytes come over unchanged while the mode becomes the 0600 asked for, not the source's 0644;
// the source is gone and a second call reports NothingThere.
TEST_F(MoveFileOnceTest, AFileAtTheOldPlaceMovesWithItsBytesAndOwnMode) {
    // GB18030 bytes with CR LF, as the settings file holds them.
    const std::string bytes = "[\xd5\xca\xba\xc5]\r\nUser=\x81\x30\x81\x30\r\n";
    WriteBytes(From(), bytes);
    ASSERT_EQ(::chmod(From().c_str(), 0644), 0);

    EXPECT_EQ(Move(), FileMove::Moved);
    EXPECT_EQ(ReadBytes(To()), bytes);
    EXPECT_EQ(PermissionBits(To()), 0600u);
    EXPECT_FALSE(IsRegularFile(From()));
    // Once moved, there is nothing left to move.
    EXPECT_EQ(Move(), FileMove::NothingThere);
    EXPECT_EQ(ReadBytes(To()), bytes);
}

// Any file already at the new place, even an empty one, wins: the result is NewerKept and both
// files stay as they were.
TEST_F(MoveFileOnceTest, AFileAtTheNewPlaceIsNeverOverwritten) {
    WriteBytes(From(), "old");
    WriteBytes(To(), "newer");
    EXPECT_EQ(Move(), FileMove::NewerKept);
    EXPECT_EQ(ReadBytes(To()), "newer");
    EXPECT_EQ(ReadBytes(From()), "old");

    // An empty file at the new place is a file too.
    WriteBytes(To(), "");
    EXPECT_EQ(Move(), FileMove::NewerKept);
    EXPECT_EQ(ReadBytes(To()), "");
}

// A link, a folder or an over-cap file at the old place is NotOurs: nothing appears at the new
// place and the plant stays. Each case removes its plant before the next, and remove() deletes the
// link itself or the empty folder.
TEST_F(MoveFileOnceTest, WhatIsNotThisUsersFileStaysWhereItIs) {
    const std::string elsewhere = newDir_.filePath(QStringLiteral("target")).toStdString();
    WriteBytes(elsewhere, "secret of the link's target");
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
    } const cases[] = {
        {"a link",
         [&](const std::string& path) {
             ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
         }},
        {"a folder", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }},
        {"an oversized file",
         [](const std::string& path) { WriteBytes(path, std::string(kMaxBytes + 1, 'x')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant(From());
        EXPECT_EQ(Move(), FileMove::NotOurs);
        EXPECT_FALSE(IdentityAt(To()).has_value());
        EXPECT_TRUE(IdentityAt(From()).has_value());
        ASSERT_EQ(::remove(From().c_str()), 0);
    }
    // Following the planted link would have exposed or moved this file; its content must be
    // untouched.
    EXPECT_EQ(ReadBytes(elsewhere), "secret of the link's target");
}

// With no source, the call creates nothing at the destination.
TEST_F(MoveFileOnceTest, NothingAtTheOldPlaceLeavesTheNewPlaceEmpty) {
    EXPECT_EQ(Move(), FileMove::NothingThere);
    EXPECT_FALSE(IdentityAt(To()).has_value());
    // The same place is no move at all.
    WriteBytes(To(), "kept");
    // The same path for source and destination gives NothingThere and leaves the file as it is.
    EXPECT_EQ(MoveOwnFileOnce(To(), To(), 0600, kMaxBytes), FileMove::NothingThere);
    EXPECT_EQ(ReadBytes(To()), "kept");
}

// MakeFolders creates each missing level with mode 0700, succeeds again when the folder exists,
// and fails where a regular file stands at or above the path.
TEST(MakeFoldersTest, MakesEveryMissingFolderPrivateAndRefusesAFile) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const std::string folder = base.path().toStdString() + "/config/tamsor";
    EXPECT_TRUE(MakeFolders(folder));
    EXPECT_EQ(PermissionBits(folder) & 0777, 0700u);
    EXPECT_TRUE(MakeFolders(folder));  // already there
    const std::string file = base.path().toStdString() + "/a file";
    WriteBytes(file, "x");
    EXPECT_FALSE(MakeFolders(file + "/tamsor"));
    EXPECT_FALSE(MakeFolders(file));
}

}  // namespace
}  // namespace tamsor::platform
