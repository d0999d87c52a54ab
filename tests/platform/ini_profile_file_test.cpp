/*
 * Checks IniProfileFile against real files in a fresh temporary directory. Every test reads and
 * writes the one file Tamsor.INI through the fixture's Read and Write helpers, then inspects its
 * raw bytes, mode, inode or the directory listing. The cases pin down the on-disk format:
 * code-page text, CR LF lines and names matched regardless of ASCII case. They also cover edits
 * that touch only the lines they must, a byte limit on values read back, and refusal of input that
 * cannot stand in one line. Unusable content and a directory, FIFO, symlink, oversized or foreign
 * file at the path are set up for real, and so is a write cut short by a lowered file-size limit.
 */
#include "platform/system/ini_profile_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/test_files.h"

namespace tamsor::platform {
namespace {

using testing::IsRegularFile;
using testing::PermissionBits;
using testing::ReadBytes;
using testing::WriteBytes;

// "记住密码" and "帐号" in code page 936, written out so the test does not lean
// on the converter it checks.
const std::string kRememberGbk = "\xBC\xC7\xD7\xA1\xC3\xDC\xC2\xEB";
const std::string kAccountGbk = "\xD5\xCA\xBA\xC5";

// Each test gets its own QTemporaryDir, removed with the fixture, so no file carries over between
// tests; the path is passed to file_ on every call.
class IniProfileFileTest : public ::testing::Test {
protected:
    // The file may or may not exist yet; several tests plant something else at this path before
    // the first call.
    std::string Path() const { return dir_.filePath(QStringLiteral("Tamsor.INI")).toStdString(); }
    std::string Read(const std::string& section, const std::string& key) {
        return file_.Read(Path(), section, key);
    }
    bool Write(const std::string& section, const std::string& key, const std::string& value) {
        // Only success or failure of Write is looked at here, through its bool conversion.
        return static_cast<bool>(file_.Write(Path(), section, key, value));
    }
    // Lists dir_ in no particular order; with a single expected entry that is enough to show a
    // failed write left no temporary file behind.
    std::vector<std::string> DirectoryEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path().toStdString())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    QTemporaryDir dir_;
    IniProfileFile file_;
};

// Reading before the file exists, and reading a section or key that a write did not create, both
// give the empty string rather than an error.
TEST_F(IniProfileFileTest, MissingFileSectionOrKeyReadsEmpty) {
    EXPECT_EQ(Read("记住密码", "JiZhu"), "");
    ASSERT_TRUE(Write("记住密码", "JiZhu", "yes"));
    EXPECT_EQ(Read("帐号", "JiZhu"), "");
    EXPECT_EQ(Read("记住密码", "User"), "");
}

// Names and values go from UTF-8 to the code page on write, every line ends CR LF, and there is no
// blank line between sections.
TEST_F(IniProfileFileTest, WritesGb18030WithCrLfAndReadsBack) {
    ASSERT_TRUE(Write("记住密码", "JiZhu", "yes"));
    ASSERT_TRUE(Write("帐号", "User", "张三"));
    EXPECT_EQ(ReadBytes(Path()), "[" + kRememberGbk + "]\r\nJiZhu=yes\r\n[" + kAccountGbk +
                                     "]\r\nUser=\xD5\xC5\xC8\xFD\r\n");
    EXPECT_EQ(Read("记住密码", "JiZhu"), "yes");
    EXPECT_EQ(Read("帐号", "User"), "张三");
}

// An unchanged value must not rewrite the file: the inode stays the same, which it would not if
// the write put a new file in place by rename.
TEST_F(IniProfileFileTest, WritingBackTheSameValueLeavesTheFileAlone) {
    WriteBytes(Path(), "[S]\r\nK=v\r\nL = spaced\r\n");
    ASSERT_EQ(Read("S", "K"), "v");
    struct stat before {};
    ASSERT_EQ(::stat(Path().c_str(), &before), 0);

    ASSERT_TRUE(Write("S", "K", "v"));
    struct stat after {};
    ASSERT_EQ(::stat(Path().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";

    // A line the write would spell differently, and a new value, are written.
    ASSERT_TRUE(Write("S", "L", "spaced"));
    // "L = spaced" already reads as "spaced", but the write spells the line "L=spaced", so that
    // line is rewritten.
    EXPECT_EQ(ReadBytes(Path()), "[S]\r\nK=v\r\nL=spaced\r\n");
    ASSERT_TRUE(Write("S", "K", "w"));
    EXPECT_EQ(Read("S", "K"), "w");
    // A value written to a file changed behind the program's back is written.
    WriteBytes(Path(), "[S]\r\nK=other\r\n");
    // The new value is compared with what the file holds now, not with what this program wrote
    // last, so the outside change is overwritten.
    ASSERT_TRUE(Write("S", "K", "w"));
    EXPECT_EQ(ReadBytes(Path()), "[S]\r\nK=w\r\n");
}

// A new file gets mode 0600, and a rewrite brings a widened 0644 file back to 0600.
TEST_F(IniProfileFileTest, FileIsCreatedPrivate) {
    ASSERT_TRUE(Write("a", "b", "c"));
    EXPECT_EQ(PermissionBits(Path()), 0600u);
    ::chmod(Path().c_str(), 0644);
    ASSERT_TRUE(Write("a", "b", "d"));
    EXPECT_EQ(PermissionBits(Path()), 0600u);
}

// An emptied value keeps its key line, and reading it gives the same empty string as a missing
// key.
TEST_F(IniProfileFileTest, EmptyValueIsWrittenAsKeyWithNothingAfterEquals) {
    ASSERT_TRUE(Write("S", "Key", "x"));
    ASSERT_TRUE(Write("S", "Key", ""));
    EXPECT_EQ(ReadBytes(Path()), "[S]\r\nKey=\r\n");
    EXPECT_EQ(Read("S", "Key"), "");
}

// Values are kept raw with no quoting or escaping: '=' signs, surrounding spaces, brackets,
// quotes, percent and backslash sequences and comment characters all come back unchanged.
TEST_F(IniProfileFileTest, ValuesRoundTripVerbatim) {
    // The loop variable is a std::string built from each literal, so the helpers get std::string
    // arguments.
    for (const std::string value : {"a=b=c", "  leading and trailing  ", "[not a section]",
                                    "\"quoted\"", "%41 \\u4e2d ;#", "中文 ¥ € 😀"}) {
        ASSERT_TRUE(Write("S", "K", value)) << value;
        EXPECT_EQ(Read("S", "K"), value);
    }
}

// A file written on Windows holds the euro sign as the single byte 0x80, and a
// file written here must read the same there.
TEST_F(IniProfileFileTest, EuroSignIsTheByteEightyAsOnWindows) {
    // The raw byte is read back as the euro sign in UTF-8, and writing the sign produces that
    // single byte again.
    WriteBytes(Path(), "[S]\r\nK=5\x80\r\n");
    EXPECT_EQ(Read("S", "K"), "5€");
    ASSERT_TRUE(Write("S", "K", "€10 元"));
    EXPECT_EQ(ReadBytes(Path()),
              "[S]\r\nK=\x80"
              "10 \xD4\xAA\r\n");
    EXPECT_EQ(Read("S", "K"), "€10 元");
}

// Lookup ignores ASCII case, and an update keeps the section and key spelling already in the file
// rather than the caller's.
TEST_F(IniProfileFileTest, NamesMatchRegardlessOfAsciiCaseAndKeepFirstSpelling) {
    WriteBytes(Path(), "[Server]\r\nHostName=old\r\n");
    EXPECT_EQ(Read("SERVER", "hostname"), "old");
    ASSERT_TRUE(Write("server", "HOSTNAME", "new"));
    EXPECT_EQ(ReadBytes(Path()), "[Server]\r\nHostName=new\r\n");
}

// Lines may end in LF or CR LF, and spaces around section and key names are trimmed before
// matching.
TEST_F(IniProfileFileTest, ReadsLfAndCrLfLinesAndTrimsNames) {
    WriteBytes(Path(), "[A]\nk1=lf\r\n[ B ]\r\n  k2 =crlf\n");
    EXPECT_EQ(Read("A", "k1"), "lf");
    EXPECT_EQ(Read("B", "k2"), "crlf");
}

// Only the lines that change or are added are rewritten; comments, stray lines, odd spacing and LF
// endings elsewhere stay byte for byte.
TEST_F(IniProfileFileTest, EditKeepsEveryOtherLineByteForByte) {
    const std::string before =
        "; written by hand\n"
        "[Other]\r\n"
        "x = 1 \n"
        "\n"
        "[" +
        kAccountGbk +
        "]\r\n"
        "User=first\n"
        "Note=\r\n"
        "stray line without equals\r\n"
        "\r\n"
        "[Tail]\n"
        "z=9";
    WriteBytes(Path(), before);

    ASSERT_TRUE(Write("帐号", "user", "second"));    // existing key: that line only
    ASSERT_TRUE(Write("帐号", "Extra", "new"));      // new key: after the last key line
    ASSERT_TRUE(Write("记住密码", "JiZhu", "yes"));  // new section: at the end

    const std::string after =
        "; written by hand\n"
        "[Other]\r\n"
        "x = 1 \n"
        "\n"
        "[" +
        kAccountGbk +
        "]\r\n"
        "User=second\r\n"
        "Note=\r\n"
        "Extra=new\r\n"
        "stray line without equals\r\n"
        "\r\n"
        "[Tail]\n"
        "z=9\r\n"
        "[" +
        kRememberGbk + "]\r\nJiZhu=yes\r\n";
    // The changed User line gets CR LF although it had LF, Extra goes after Note (the last key
    // line) and before the stray line, and the final "z=9" gains CR LF so the appended section
    // starts on its own line.
    EXPECT_EQ(ReadBytes(Path()), after);
}

// A section with no key lines gets its new key right after the bracket line, ahead of the comment.
TEST_F(IniProfileFileTest, NewKeyInSectionWithoutKeysFollowsItsBracketLine) {
    WriteBytes(Path(), "[Empty]\r\n; nothing yet\r\n[Next]\r\nk=v\r\n");
    ASSERT_TRUE(Write("empty", "First", "1"));
    EXPECT_EQ(ReadBytes(Path()), "[Empty]\r\nFirst=1\r\n; nothing yet\r\n[Next]\r\nk=v\r\n");
}

// A value to write and what Read must give back for it.
struct LongValueCase {
    const char* what;
    std::string value;
    std::string expected;
};

// Mixes the fixture with a parameter, so every case still gets its own directory.
class IniLongValueTest : public IniProfileFileTest,
                         public ::testing::WithParamInterface<LongValueCase> {};

std::string Repeat(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// The limit counts bytes on disk: two for a Chinese character, four for a
// character outside the BMP (GB18030), and a character never comes back halved.
INSTANTIATE_TEST_SUITE_P(
    Cut, IniLongValueTest,
    ::testing::Values(
        LongValueCase{"exactly the limit", std::string(10239, 'a'), std::string(10239, 'a')},
        LongValueCase{"one over", std::string(10240, 'a'), std::string(10239, 'a')},
        LongValueCase{"two-byte characters", Repeat("中", 5200), Repeat("中", 5119)},
        LongValueCase{"four-byte characters", "a" + Repeat("😀", 2560), "a" + Repeat("😀", 2559)}),
    [](const auto& test) {
        // gtest parameter names may hold only letters, digits and underscores, so spaces and
        // hyphens become underscores.
        std::string name = test.param.what;
        for (char& c : name) {
            c = c == ' ' || c == '-' ? '_' : c;
        }
        return name;
    });

// The limit is 10239 bytes and Write still accepts longer values. For example, 5200 two-byte
// characters are 10400 bytes; 5119 of them are 10238 bytes and one more would pass the limit. "a"
// plus 2560 four-byte characters is 10241 bytes, cut to "a" plus 2559, or 10237 bytes.
TEST_P(IniLongValueTest, ReadCutsAtTheLimitOnACharacterBoundary) {
    ASSERT_TRUE(Write("S", "K", GetParam().value));
    EXPECT_EQ(Read("S", "K"), GetParam().expected);
}

// Content the parser cannot use, planted byte for byte.
struct BadFileCase {
    const char* what;
    std::string bytes;
};

class IniBadFileTest : public IniProfileFileTest,
                       public ::testing::WithParamInterface<BadFileCase> {};

INSTANTIATE_TEST_SUITE_P(
    Content, IniBadFileTest,
    ::testing::Values(BadFileCase{"no_sections", "K=v\r\nS=K\r\n"},
                      BadFileCase{"lines_without_equals", "[S]\r\nK\r\nKv\r\n"},
                      BadFileCase{"invalid_value", "[S]\r\nK=\xFF\xFE\x81\r\n"},
                      BadFileCase{"invalid_section_name", "[S\x81]\r\nK=v\r\n"},
                      BadFileCase{"cut_off_character", "[S]\r\nK=v\x81"},
                      BadFileCase{"zero_bytes", std::string("[S]\0K=v\r\n\0\0", 12)},
                      BadFileCase{"binary", std::string("\x00\x01[\x02=\xFF]\n\n\r", 10)}),
    [](const auto& test) { return std::string(test.param.what); });

// Unusable content reads empty, yet a write still succeeds, and the old bytes stay unchanged at
// the start of the file.
TEST_P(IniBadFileTest, ReadsEmptyAndCanStillBeWritten) {
    WriteBytes(Path(), GetParam().bytes);
    EXPECT_EQ(Read("S", "K"), "");
    ASSERT_TRUE(Write("New", "Key", "value"));
    EXPECT_EQ(Read("New", "Key"), "value");
    EXPECT_EQ(ReadBytes(Path()).substr(0, GetParam().bytes.size()), GetParam().bytes);
}

// A key whose value does not decode reads empty, while the valid key after it in the same section
// still reads.
TEST_F(IniProfileFileTest, AnInvalidLineDoesNotHideTheOthers) {
    WriteBytes(Path(), "[S]\r\nBad=\xFF\r\nGood=ok\r\n[\x81\x20]\r\nK=v\r\n");
    EXPECT_EQ(Read("S", "Bad"), "");
    EXPECT_EQ(Read("S", "Good"), "ok");
}

// A directory at the path reads empty and refuses the write, and nothing is created beside it: it
// stays the only entry.
TEST_F(IniProfileFileTest, DirectoryAtThePathReadsEmptyAndRefusesWrites) {
    ASSERT_EQ(::mkdir(Path().c_str(), 0700), 0);
    EXPECT_EQ(Read("S", "K"), "");
    EXPECT_FALSE(Write("S", "K", "v"));
    EXPECT_TRUE(std::filesystem::is_directory(Path()));
    EXPECT_EQ(DirectoryEntries().size(), 1u);
}

// Opening a FIFO for reading waits for a writer, so this test only ends if the file code never
// waits on it; the write is refused too.
TEST_F(IniProfileFileTest, PipeAtThePathDoesNotBlock) {
    ASSERT_EQ(::mkfifo(Path().c_str(), 0600), 0);
    EXPECT_EQ(Read("S", "K"), "");
    EXPECT_FALSE(Write("S", "K", "v"));
}

// truncate pads the file with zero bytes to one past kMaxFileBytes; it then reads empty, the write
// is refused and the size is unchanged.
TEST_F(IniProfileFileTest, HugeFileReadsEmptyAndIsLeftAlone) {
    WriteBytes(Path(), "[S]\r\nK=v\r\n");
    ASSERT_EQ(::truncate(Path().c_str(), IniProfileFile::kMaxFileBytes + 1), 0);
    EXPECT_EQ(Read("S", "K"), "");
    EXPECT_FALSE(Write("S", "K", "w"));
    EXPECT_EQ(std::filesystem::file_size(Path()), IniProfileFile::kMaxFileBytes + 1);
}

// Every refused write leaves the file exactly as it was. Refused are values with line breaks, a
// NUL or invalid UTF-8, names holding '=', brackets or a line break, an empty section and a blank
// key.
TEST_F(IniProfileFileTest, RefusesWhatCannotStandInALine) {
    WriteBytes(Path(), "[S]\r\nK=v\r\n");
    EXPECT_FALSE(Write("S", "K", "two\r\nlines"));
    EXPECT_FALSE(Write("S", "K", "lf\ninside"));
    EXPECT_FALSE(Write("S", "K", std::string("zero\0byte", 9)));
    EXPECT_FALSE(Write("S", "K", "not utf-8 \xFF"));
    EXPECT_FALSE(Write("S", "K=", "v"));
    EXPECT_FALSE(Write("S", "[K]", "v"));
    EXPECT_FALSE(Write("S\n[T]", "K", "v"));
    EXPECT_FALSE(Write("", "K", "v"));
    EXPECT_FALSE(Write("S", " ", "v"));
    EXPECT_EQ(ReadBytes(Path()), "[S]\r\nK=v\r\n");
}

// A symlink at the path is not read through, and the write puts a regular file in its place
// instead of writing into the link's target.
TEST_F(IniProfileFileTest, PlantedLinkIsReplacedNotFollowed) {
    const std::string victim = dir_.filePath(QStringLiteral("victim")).toStdString();
    WriteBytes(victim, "[S]\r\nK=victim's\r\n");
    ASSERT_EQ(::symlink(victim.c_str(), Path().c_str()), 0);

    EXPECT_EQ(Read("S", "K"), "");
    ASSERT_TRUE(Write("S", "K", "mine"));

    EXPECT_EQ(ReadBytes(victim), "[S]\r\nK=victim's\r\n");
    EXPECT_TRUE(IsRegularFile(Path()));
    EXPECT_EQ(ReadBytes(Path()), "[S]\r\nK=mine\r\n");
}

// Only root can give a file to another owner, so the case is skipped otherwise; such a file reads
// empty, and a write replaces it with the caller's content.
TEST_F(IniProfileFileTest, FileOfAnotherUserIsNotTrusted) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file away needs root";
    }
    WriteBytes(Path(), "[S]\r\nK=planted\r\n");
    ASSERT_EQ(::chown(Path().c_str(), 65534, 65534), 0);
    EXPECT_EQ(Read("S", "K"), "");
    ASSERT_TRUE(Write("S", "K", "mine"));
    EXPECT_EQ(ReadBytes(Path()), "[S]\r\nK=mine\r\n");
}

// Lowers the file-size limit of this process so that writing a larger file
// fails half-way, as a full disk would.
class FileSizeLimit {
public:
    // Saves the current limit and ignores SIGXFSZ, so that going past RLIMIT_FSIZE makes the write
    // fail instead of ending the process; then it lowers only the soft limit.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Puts the limit back before the handler, so no write can exceed the low limit once the
    // default handler is back.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

// With the limit at 4096 bytes an 8192-byte value cannot be written; the old file must stay whole
// and the directory must hold only Tamsor.INI.
TEST_F(IniProfileFileTest, FailedWriteLeavesTheOldFileWholeAndNoLeftovers) {
    ASSERT_TRUE(Write("S", "K", "old"));
    const std::string before = ReadBytes(Path());
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(Write("S", "K", std::string(8192, 'x')));
    }
    EXPECT_EQ(ReadBytes(Path()), before);
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"Tamsor.INI"});
}

// Write does not create missing parent directories, so it fails here.
TEST_F(IniProfileFileTest, WriteIntoMissingDirectoryFails) {
    EXPECT_FALSE(file_.Write(dir_.filePath(QStringLiteral("no/such/dir/Tamsor.INI")).toStdString(),
                             "S", "K", "v"));
}

}  // namespace
}  // namespace tamsor::platform
