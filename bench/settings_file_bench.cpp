// Key reads and writes on a settings file of 14.8 MB, the size at which every
// key once cost a parse of the whole file on the window thread. The first read
// parses the file (what every read and write cost before the parsed file was
// kept); later reads and writes work on the kept document.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/system/ini_profile_file.h"

namespace {

using tamsor::platform::IniProfileFile;

constexpr size_t kFileBytes = size_t{148} * 1024 * 1024 / 10;

// A file of another program's sections with the known key in the middle, dated
// back as a file of an earlier session is.
std::string MakeFile(const QTemporaryDir& dir) {
    const std::string path = dir.filePath(QStringLiteral("Tamsor.INI")).toStdString();
    std::string text;
    for (size_t n = 0; text.size() < kFileBytes / 2; ++n) {
        text += "[unknown " + std::to_string(n) + "]\r\nkey=some value of a program\r\n";
    }
    text += "[S]\r\nK=known\r\n";
    for (size_t n = 0; text.size() < kFileBytes; ++n) {
        text += "; a comment line " + std::to_string(n) + "\n";
    }
    std::ofstream(path, std::ios::binary) << text;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - 3600;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
}

void BM_FirstRead(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = MakeFile(dir);
    for (auto _ : state) {
        IniProfileFile file;
        benchmark::DoNotOptimize(file.Read(path, "S", "K"));
    }
}

void BM_KeptRead(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = MakeFile(dir);
    IniProfileFile file;
    file.Read(path, "S", "K");
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.Read(path, "S", "K"));
    }
}

// One keystroke in the account box: the key written through to the disk.
void BM_KeyWrite(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = MakeFile(dir);
    IniProfileFile file;
    file.Read(path, "S", "K");
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.Write(path, "S", "K", std::to_string(++n)));
    }
}

}  // namespace

BENCHMARK(BM_FirstRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyWrite)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
