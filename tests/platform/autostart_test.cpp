/*
 * Tests XdgAutostart against a fresh temporary home: each test points HOME at it and clears
 * XDG_CONFIG_HOME, so entries land under ~/.config/autostart unless a test sets an absolute config
 * home. The tests check the written desktop entry and its Exec value as ExecArgument reads it
 * back. They also check that missing or relative executables and names that are not plain file
 * names are refused, and that a symlink planted at the entry path is replaced while its target
 * stays untouched.
 */
#include "platform/system/xdg_autostart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "tests/platform/test_files.h"

namespace tamsor::platform {
namespace {

using testing::IsRegularFile;
using testing::ReadBytes;
using testing::WriteBytes;

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // The old value is saved before it is changed, so the destructor can put it back.
        if (const char* old = std::getenv(name)) {
            saved_ = old;
        }
        // A null value means the variable is removed for the object's lifetime.
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the caller's name must outlive the object; every use here
    // passes a literal.
    const char* name_;
    std::optional<std::string> saved_;
};

// The Exec value read back the way a session reads it: string escapes first,
// then the one double-quoted argument with its backslash escapes and "%%".
std::string ExecArgument(const std::string& entry) {
    std::istringstream lines(entry);
    std::string line;
    // Skips lines until one begins with "Exec="; rfind at position 0 is a prefix test.
    while (std::getline(lines, line) && line.rfind("Exec=", 0) != 0) {
    }
    const std::string value = line.substr(5);
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        // First pass undoes string escapes: \s, \n, \t and \r become their characters and any
        // other escaped character stands for itself, so a doubled backslash becomes one.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char c = value[++i];
            unescaped += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            unescaped += value[i];
        }
    }
    EXPECT_EQ(unescaped.front(), '"');
    EXPECT_EQ(unescaped.back(), '"');
    std::string argument;
    // Second pass walks between the outer quotes: a backslash is dropped and the next character
    // kept, and "%%" gives one "%", so "100%%" reads back as "100%".
    for (size_t i = 1; i + 1 < unescaped.size(); ++i) {
        if (unescaped[i] == '\\') {
            ++i;
        } else if (unescaped[i] == '%') {
            EXPECT_EQ(unescaped[i + 1], '%');
            ++i;
        }
        argument += unescaped[i];
    }
    return argument;
}

class XdgAutostartTest : public ::testing::Test {
protected:
    std::string Home() const { return home_.path().toStdString(); }
    std::string EntryFile() const { return Home() + "/.config/autostart/tamsor.desktop"; }
    std::string MakeExecutable(const std::string& name) {
        const std::string path = Home() + "/" + name;
        WriteBytes(path, "#!/bin/sh\n");
        return path;
    }

    // Declaration order matters: home_ exists before homeVariable_ reads its path, and members are
    // destroyed in reverse, so the environment is restored before the folder goes.
    QTemporaryDir home_;
    ScopedEnvironment homeVariable_{"HOME", home_.path().toUtf8().constData()};
    // Unset, so the default HOME/.config applies.
    ScopedEnvironment configVariable_{"XDG_CONFIG_HOME", nullptr};
    XdgAutostart autostart_;
};

TEST_F(XdgAutostartTest, RegisterWritesADesktopEntryAndCancelRemovesIt) {
    const std::string executable = MakeExecutable("tamsor");
    ASSERT_TRUE(autostart_.Register("tamsor", executable));
    EXPECT_TRUE(autostart_.IsRegistered("tamsor"));
    const std::string entry = ReadBytes(EntryFile());
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nName=tamsor\n"), std::string::npos);
    EXPECT_EQ(ExecArgument(entry), executable);

    EXPECT_TRUE(autostart_.Cancel("tamsor"));
    EXPECT_FALSE(autostart_.IsRegistered("tamsor"));
    EXPECT_FALSE(IsRegularFile(EntryFile()));
    // With nothing left to remove, Cancel reports false.
    EXPECT_FALSE(autostart_.Cancel("tamsor"));
}

TEST_F(XdgAutostartTest, ExecKeepsAnAwkwardPathWhole) {
    // Quotes, $, backticks, %, a backslash, non-ASCII text and single quotes must all survive
    // quoting and escaping.
    const std::string executable = MakeExecutable("my \"apps\" $HOME `x` 100% \\ 程序 'q'");
    ASSERT_TRUE(autostart_.Register("tamsor", executable));
    EXPECT_EQ(ExecArgument(ReadBytes(EntryFile())), executable);
}

TEST_F(XdgAutostartTest, MissingExecutableRegistersNothing) {
    EXPECT_FALSE(autostart_.Register("tamsor", Home() + "/gone"));
    EXPECT_FALSE(autostart_.Register("tamsor", "relative/tamsor"));
    EXPECT_FALSE(autostart_.IsRegistered("tamsor"));
}

TEST_F(XdgAutostartTest, ConfigHomeVariableWinsWhenAbsolute) {
    const std::string executable = MakeExecutable("tamsor");
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", (Home() + "/cfg").c_str());
        ASSERT_TRUE(autostart_.Register("tamsor", executable));
        EXPECT_TRUE(IsRegularFile(Home() + "/cfg/autostart/tamsor.desktop"));
    }
    {
        // A relative config home is ignored and the entry falls back to HOME/.config.
        ScopedEnvironment config("XDG_CONFIG_HOME", "relative/cfg");
        ASSERT_TRUE(autostart_.Register("tamsor", executable));
        EXPECT_TRUE(IsRegularFile(EntryFile()));
    }
}

TEST_F(XdgAutostartTest, PlantedLinkIsReplacedNotFollowed) {
    const std::string executable = MakeExecutable("tamsor");
    ASSERT_TRUE(autostart_.Register("tamsor", executable));
    // Cancel removes only the file, so the autostart folder stays for the planted link.
    ASSERT_TRUE(autostart_.Cancel("tamsor"));
    const std::string victim = Home() + "/victim";
    WriteBytes(victim, "keep me");
    ASSERT_EQ(::symlink(victim.c_str(), EntryFile().c_str()), 0);

    ASSERT_TRUE(autostart_.Register("tamsor", executable));
    EXPECT_EQ(ReadBytes(victim), "keep me");
    EXPECT_TRUE(IsRegularFile(EntryFile()));
}

TEST_F(XdgAutostartTest, NamesThatAreNotFileNamesAreRefused) {
    const std::string executable = MakeExecutable("tamsor");
    // Empty and dot names, and any name with a slash, could point outside the autostart folder.
    for (const std::string name : {"", ".", "..", "../escape", "a/b"}) {
        EXPECT_FALSE(autostart_.Register(name, executable)) << name;
    }
}

}  // namespace
}  // namespace tamsor::platform
