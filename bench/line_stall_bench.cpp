// The window thread's longest stall while the line list of 100,000 lines fills,
// is filtered by a province, is sorted, and is searched: a 60 Hz timer runs on
// the window thread, as a repaint or an animation would, and the longest gap
// between its ticks, less its period, is the time the thread did not answer.
// Each action starts from the event loop, as a click does, and is over once the
// list shows all its rows and has been repainted.
//
// Prints one figure per action: the longest stall over three runs, as a ratio of
// a frame at 60 Hz.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/line_view_fixture.h"
#include "bench/qt_bench_main.h"
#include "lines/line_rows.h"

namespace {

using namespace tamsor;
using bench::Bench;

constexpr int kLines = 100000;
constexpr int kRuns = 3;
constexpr int kFrameMs = 16;

// Runs the window thread's events until `done`, at most `boundMs`; false on time-out.
bool RunEventsUntil(const std::function<bool()>& done, int boundMs) {
    QEventLoop loop;
    QTimer check;
    QElapsedTimer elapsed;
    elapsed.start();
    bool met = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        met = done();
        if (met || elapsed.elapsed() > boundMs) {
            loop.quit();
        }
    });
    check.start(2);
    loop.exec();
    return met;
}

// The longest gap, in ms, between the ticks of a 60 Hz timer on the window thread.
class FrameTicks {
public:
    FrameTicks() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longestNs_ = std::max(longestNs_, now - lastNs_);
            lastNs_ = now;
        });
        clock_.start();
        lastNs_ = clock_.nsecsElapsed();
        timer_.start(kFrameMs);
    }
    void Forget() { longestNs_ = 0; }
    double LongestGapMs() const { return static_cast<double>(longestNs_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
};

// The longest stall, in ms, from `action` until the list shows `expectedRows`
// rows and has been repainted after it.
double LongestStall(Bench& bench, const std::function<void()>& action, int expectedRows,
                    benchmark::State& state) {
    FrameTicks ticks;
    // A few quiet frames first, so the timer's own rhythm is set.
    RunEventsUntil([] { return false; }, 100);
    ticks.Forget();
    bool started = false;
    int paintsBefore = 0;
    QTimer::singleShot(0, [&] {
        paintsBefore = bench.paints.paints;
        started = true;
        action();
    });
    const bool shown = RunEventsUntil(
        [&] {
            return started && bench.lineList->model()->rowCount() == expectedRows &&
                   bench.paints.paints > paintsBefore;
        },
        60000);
    // Two frames more: the tick after the last piece of work is counted too.
    RunEventsUntil([] { return false; }, 2 * kFrameMs + 4);
    if (!shown) {
        state.SkipWithError("the list did not show its rows");
    }
    return std::max(0.0, ticks.LongestGapMs() - kFrameMs);
}

int ExpectedRows(Bench& bench, const std::string& filter) {
    return static_cast<int>(
        lines::CollectFilteredLineRows(bench.catalogues.DynamicLines, lines::kDynamicMode, filter)
            .size());
}

void Record(benchmark::State& state, const std::string& what, double longest) {
    state.counters["longest_stall_ms"] = longest;
    bench::Figures()["Window thread's longest stall, " + what] = {
        bench::Fixed(longest, 1) + " ms", longest / kFrameMs,
        "a frame at 60 Hz " + std::to_string(kFrameMs) + " ms", 1.0};
}

// Runs `prepare` (untimed) and `action` kRuns times and records the longest stall.
void Measure(benchmark::State& state, const std::string& what,
             const std::function<void(Bench&)>& prepare, const std::function<void(Bench&)>& action,
             const std::function<int(Bench&)>& expectedRows) {
    Bench bench(kLines);
    bench.view->RefreshLineLists();
    for (auto _ : state) {
        double longest = 0;
        for (int run = 0; run < kRuns; ++run) {
            prepare(bench);
            RunEventsUntil([] { return false; }, 50);
            longest =
                std::max(longest, LongestStall(
                                      bench, [&] { action(bench); }, expectedRows(bench), state));
        }
        Record(state, what, longest);
    }
}

int AllRows(Bench&) {
    return kLines;
}

// The refill of a mode switch or of the delayed refill.
void BM_StallFilling(benchmark::State& state) {
    Measure(
        state, "filling 100,000 lines",
        [](Bench& bench) { bench.view->FilterLineList(tamsor::bench::PlaceNameUtf8(7)); },
        [](Bench& bench) { bench.view->RefreshLineLists(); }, AllRows);
}

// The same, with the list sorted by city: the sort is kept through a refill.
void BM_StallFillingSorted(benchmark::State& state) {
    Measure(
        state, "filling 100,000 lines sorted by city",
        [](Bench& bench) {
            if (bench.lineList->SortColumn() != lines::kColumnCity) {
                bench.view->SortByColumn(lines::kColumnCity);
            }
            bench.view->FilterLineList(tamsor::bench::PlaceNameUtf8(7));
        },
        [](Bench& bench) { bench.view->RefreshLineLists(); }, AllRows);
}

// The same, sorted by latency, with a figure for nine hosts in ten (5 to 1500
// ms, one in ten of them no answer): the rows are sorted by the figures' ranks
// on the worker that collects them.
void BM_StallFillingSortedByLatency(benchmark::State& state) {
    Measure(
        state, "filling 100,000 lines sorted by latency",
        [](Bench& bench) {
            if (bench.lineList->SortColumn() != lines::kColumnLatency) {
                std::vector<lines::HostLatency> figures;
                std::mt19937 random(7);
                std::uniform_int_distribution<std::int64_t> microseconds(5'000, 1'500'000);
                lines::WalkLines(bench.catalogues.DynamicLines, [&](const lines::LineGroup&,
                                                                    const lines::LineRecord& line) {
                    const auto draw = random() % 10;
                    if (draw != 0) {
                        figures.push_back({std::string(line.domain.view()), draw != 1,
                                           std::chrono::microseconds(microseconds(random)), 1723});
                    }
                });
                bench.view->TakeLatencies(std::move(figures));
                bench.view->SortByColumn(lines::kColumnLatency);
            }
            bench.view->FilterLineList(tamsor::bench::PlaceNameUtf8(7));
        },
        [](Bench& bench) { bench.view->RefreshLineLists(); }, AllRows);
}

// A province picked in the drop-down.
void BM_StallProvinceFilter(benchmark::State& state) {
    const std::string province = tamsor::bench::Utf8FromEscapes(tamsor::bench::kProvinces[3]);
    Measure(
        state, "filtering 100,000 lines by province",
        [](Bench& bench) {
            bench.view->RefreshLineLists();
            bench::Press(bench.provinceChosen);
        },
        [](Bench& bench) { bench.provinceList->SetCurrentRow(4); },  // row 0 is the placeholder
        [province](Bench& bench) { return ExpectedRows(bench, province); });
}

// A click on the search label with an empty box lists every line; with a word,
// the lines whose province or city holds it.
void BM_StallSearchEmpty(benchmark::State& state) {
    Measure(
        state, "searching 100,000 lines (empty box)",
        [](Bench& bench) {
            bench.view->FilterLineList(tamsor::bench::PlaceNameUtf8(7));
            bench.searchBox->SetText("");
        },
        [](Bench& bench) { bench::Press(bench.searchButton); }, AllRows);
}

void BM_StallSearchWord(benchmark::State& state) {
    const std::string word = tamsor::bench::PlaceNameUtf8(12345).substr(0, 6);
    Measure(
        state, "searching 100,000 lines (a word)",
        [word](Bench& bench) {
            bench.view->RefreshLineLists();
            bench.searchBox->SetText(word);
        },
        [](Bench& bench) { bench::Press(bench.searchButton); },
        [word](Bench& bench) { return ExpectedRows(bench, word); });
}

BENCHMARK(BM_StallFilling)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StallFillingSorted)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StallFillingSortedByLatency)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StallProvinceFilter)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StallSearchEmpty)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StallSearchWord)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int result = tamsor::bench::RunQtBenchmarks(argc, argv);
    tamsor::bench::PrintFigures();
    return result;
}
