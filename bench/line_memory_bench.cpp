// Resident memory of the program with its real windows offscreen, in one
// process: with the sign-in window shown; with the main window open and its line
// list empty; then with a catalogue of 100,000 lines downloaded, merged and
// listed. The last is taken once the program is at rest: the downloads have
// ended, the line list is filled (also by the refill 2 s after the main window
// opens) and the catalogue parser's quiet spell is over.
//
// Prints the figure: the resident memory with the lines listed, as a ratio of
// the memory with the sign-in window alone.
//
// The catalogue comes through the download job's fetch seam rather than over
// HTTP, so that no stand-in service shares the process; the service addresses
// lead nowhere, so the downloads the windows start themselves fail at once.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "app/windows.h"
#include "bench/catalogue_text.h"
#include "bench/figures.h"
#include "bench/qt_bench_main.h"
#include "lines/kept_parser.h"
#include "lines/line_download.h"

namespace {

using namespace tamsor;

constexpr int kLines = 100000;

// The C library's heap blocks in use, to tell the program's own data from free
// memory the heap keeps and from what lies outside the heap.
double HeapInUseMiB() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// Runs the window thread's events until `done`, at most `bound`.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QApplication::processEvents();
    return true;
}

platform::Configuration Nowhere() {
    platform::Configuration config = platform::Configuration::Defaults();
    config.primaryBaseUrl = "http://127.0.0.1:9";
    config.fallbackBaseUrl = "http://127.0.0.1:9";
    config.onlineProbeUrl = "http://127.0.0.1:9/probe";
    return config;
}

void BM_MemoryWithLinesLoaded(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        app::Process process(platform::MakeSimulatedPlatform(Nowhere(), dir.path().toStdString()));
        app::Windows windows(process);
        windows.Start();
        // The window's start-up work waits for its first drawing: once this,
        // queued after it, has run and the workers have ended, the start is over.
        bool drawn = false;
        windows.login.AfterFirstPaint([&] { drawn = true; });
        if (!PumpUntil([&] { return drawn && process.workers.RunningCount() == 0; },
                       std::chrono::seconds(10))) {
            state.SkipWithError("the sign-in window did not settle");
            return;
        }
        const double signIn = ResidentMiB();
        const double signInHeap = HeapInUseMiB();

        // The main window as it opens with no lines: what it costs of itself.
        windows.Main().Load();
        windows.Main().SetVisible(true);
        toolkit::ReportList* list = windows.Main().超级列表框_节点列表;
        PumpUntil([&] { return process.workers.RunningCount() == 0; }, std::chrono::seconds(10));
        const double mainWindow = ResidentMiB();

        const lines::DownloadOutcome outcome =
            lines::LoadLinesSilently(lines::LineKind::Dynamic, process.catalogues.DynamicLines, [] {
                return service::CatalogueReply{bench::CatalogueText(kLines), 0};
            });
        if (outcome != lines::DownloadOutcome::Merged) {
            state.SkipWithError("the catalogue was not merged");
            return;
        }
        const double merged = ResidentMiB();
        // The user's way to list them: the dynamic-lines label refills the list.
        Q_EMIT windows.Main().透明标签_动态线路->pressed();
        // Then rest: the delayed refill has run, the downloads have ended and the
        // parser's quiet spell is over.
        const bool atRest = PumpUntil(
            [&] {
                return list->RowCount() == kLines && process.workers.RunningCount() == 0 &&
                       !lines::CatalogueParser().Holding();
            },
            std::chrono::seconds(30));
        if (!atRest) {
            state.SkipWithError("the line list did not come to rest with every line");
            return;
        }
        const double loaded = ResidentMiB();
        state.counters["heap_in_use_sign_in_MiB"] = signInHeap;
        state.counters["heap_in_use_loaded_MiB"] = HeapInUseMiB();
        state.counters["sign_in_MiB"] = signIn;
        state.counters["main_window_MiB"] = mainWindow;
        state.counters["merged_MiB"] = merged;
        state.counters["lines_loaded_MiB"] = loaded;
        state.counters["ratio"] = loaded / signIn;
        bench::Figures()["Memory with 100,000 lines listed"] = {
            bench::Fixed(loaded, 1) + " MiB", loaded / signIn,
            "the sign-in window " + bench::Fixed(signIn, 1) + " MiB", 1.5};
    }
}

BENCHMARK(BM_MemoryWithLinesLoaded)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int result = tamsor::bench::RunQtBenchmarks(argc, argv);
    tamsor::bench::PrintFigures();
    return result;
}
