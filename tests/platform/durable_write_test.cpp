// A write that returned success survives a power cut: the new file's blocks are
// flushed before the rename, and the folder, which holds the new name, after it.
//
// This test program stands in for the C library's fsync and rename (the
// platform library is linked into it statically, so its calls land here): each
// call is recorded while a test listens and then passed on to the real one.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/ini_profile_file.h"

namespace {

std::mutex callsMutex;
bool listening = false;
std::vector<std::string> calls;

void Record(const std::string& call) {
    std::lock_guard lock(callsMutex);
    if (listening) {
        calls.push_back(call);
    }
}

template <class Function>
Function* Real(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    Record("fsync " + (error ? std::string("?") : path.string()));
    static auto* real = Real<int(int)>("fsync");
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    Record(std::string("rename ") + to);
    static auto* real = Real<int(const char*, const char*)>("rename");
    return real(from, to);
}

namespace tamsor::platform {
namespace {

class CallLog {
public:
    CallLog() {
        std::lock_guard lock(callsMutex);
        calls.clear();
        listening = true;
    }
    ~CallLog() {
        std::lock_guard lock(callsMutex);
        listening = false;
    }
    std::vector<std::string> Calls() const {
        std::lock_guard lock(callsMutex);
        return calls;
    }
};

TEST(DurableWriteTest, FolderIsFlushedAfterTheRename) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = std::filesystem::canonical(dir.path().toStdString()).string();
    const std::string path = folder + "/Tamsor.INI";
    IniProfileFile file;
    std::vector<std::string> seen;
    {
        CallLog log;
        ASSERT_TRUE(file.Write(path, "S", "K", "v"));
        seen = log.Calls();
    }
    ASSERT_EQ(seen.size(), 3u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0].rfind("fsync " + folder + "/.Tamsor.INI.", 0), 0u) << seen[0];
    EXPECT_EQ(seen[1], "rename " + path);
    EXPECT_EQ(seen[2], "fsync " + folder);
}

}  // namespace
}  // namespace tamsor::platform
