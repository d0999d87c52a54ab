// Catalogue parsing and merging on generated catalogues of 1,000 to 100,000 lines,
// with the JSON parser's own parse of the same text as the reference of the parse
// (the fastest run of each, timed side by side).
//
// Memory is counted by replacing the global operator new/delete in this program:
// the merge benchmarks report the peak of live heap bytes above what was live when
// the merge started (the incoming groups already exist then and are not counted).
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/catalogue_text.h"
#include "bench/figures.h"
#include "lines/merge_lines.h"
#include "lines/parse_lines.h"
#include "tests/lines/colliding_names.h"

namespace {

// Live and peak heap bytes of ordinary (not over-aligned) allocations, counted
// only while `counting` is on, so that the other benchmarks pay nothing for it.
std::atomic<bool> counting{false};
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

// Each block carries its size in a prefix that keeps the default alignment.
constexpr size_t kPrefix = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

void* CountedAllocate(size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kPrefix));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    const bool counted = counting.load(std::memory_order_relaxed);
    // The low bit of the stored size marks a counted block (sizes are stored doubled).
    *reinterpret_cast<size_t*>(block) = size * 2 + (counted ? 1 : 0);
    if (!counted) {
        return block + kPrefix;
    }
    const long long live = liveBytes += static_cast<long long>(size);
    long long peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return block + kPrefix;
}

void CountedFree(void* pointer) noexcept {
    if (pointer == nullptr) {
        return;
    }
    auto* block = static_cast<unsigned char*>(pointer) - kPrefix;
    const size_t stored = *reinterpret_cast<size_t*>(block);
    // A block freed while counting lowers the count whenever it was made, so the
    // peak is the true rise over the baseline.
    if ((stored & 1) || counting.load(std::memory_order_relaxed)) {
        liveBytes -= static_cast<long long>(stored / 2);
    }
    std::free(block);
}

}  // namespace

void* operator new(size_t size) {
    return CountedAllocate(size);
}
void* operator new[](size_t size) {
    return CountedAllocate(size);
}
void operator delete(void* pointer) noexcept {
    CountedFree(pointer);
}
void operator delete[](void* pointer) noexcept {
    CountedFree(pointer);
}
void operator delete(void* pointer, size_t) noexcept {
    CountedFree(pointer);
}
void operator delete[](void* pointer, size_t) noexcept {
    CountedFree(pointer);
}

namespace {

using tamsor::lines::LineGroup;
using tamsor::lines::LineKind;
using tamsor::lines::LineList;

void SetPerLine(benchmark::State& state, int lines) {
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["per_line"] = benchmark::Counter(
        static_cast<double>(lines),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ParseLines against the JSON parser's own parse of the same text, both timed in
// every iteration, one after the other, so that both see the same machine; both
// parsers are warm (ParseLines keeps its parser between catalogues, and the
// reference keeps its own), and ParseLines's time includes freeing its result.
// The figure is the ratio of the fastest runs of each: on a machine shared with
// other work the fastest run is the one least disturbed, and a fixed count of
// runs per size gives each the same chance.
void BM_ParseLinesVsPlainParse(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    const int lines = static_cast<int>(state.range(0));
    const std::string text = tamsor::bench::CatalogueText(lines);
    simdjson::dom::parser plain;
    simdjson::dom::element root;
    benchmark::DoNotOptimize(plain.parse(text).get(root));
    benchmark::DoNotOptimize(tamsor::lines::ParseLines(text, LineKind::Dynamic).count);
    double plainFastest = 1e9;
    double ownFastest = 1e9;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(plain.parse(text).get(root));
        benchmark::DoNotOptimize(root);
        const auto parsed = Clock::now();
        {
            auto result = tamsor::lines::ParseLines(text, LineKind::Dynamic);
            benchmark::DoNotOptimize(result.count);
        }
        const auto end = Clock::now();
        plainFastest = std::min(plainFastest, seconds(parsed - start));
        ownFastest = std::min(ownFastest, seconds(end - parsed));
        state.SetIterationTime(seconds(end - parsed));
    }
    SetPerLine(state, lines);
    state.counters["fastest_us"] = ownFastest * 1e6;
    state.counters["plain_fastest_us"] = plainFastest * 1e6;
    state.counters["vs_plain_parse"] = ownFastest / plainFastest;
    const std::string name = "ParseLines at " + tamsor::bench::Grouped(lines) + " lines";
    tamsor::bench::Figures()[name] = {
        tamsor::bench::Fixed(ownFastest * 1e3, 2) + " ms", ownFastest / plainFastest,
        "plain simdjson parse " + tamsor::bench::Fixed(plainFastest * 1e3, 2) + " ms", 3.0};
}

// A catalogue whose every line has a city of its own, 16 bytes long.
std::string CityCatalogue(const std::vector<std::string>& cities) {
    std::string text = R"({"code": 200, "data": [)";
    for (size_t i = 0; i < cities.size(); ++i) {
        text += (i ? ", " : "") + std::string(R"({"province": "\u5e7f\u4e1c", "city": )") +
                tamsor::testing::JsonQuoted(cities[i]) + R"(, "domain": "n)" + std::to_string(i) +
                R"(.lines.tamsor.example", "isp": "\u7535\u4fe1", "status": 0})";
    }
    return text + "]}";
}

// A catalogue of cities built to collide under the unkeyed hash the text table
// once had, against one of as many ordinary cities of the same length; both
// parsed in every iteration. The figure is the ratio of the fastest runs.
void BM_ParseCollidingCities(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    const int lines = static_cast<int>(state.range(0));
    const std::string colliding =
        CityCatalogue(tamsor::testing::CollidingNames(static_cast<size_t>(lines)));
    std::vector<std::string> ordinary;
    for (int i = 0; i < lines; ++i) {
        char city[17];
        std::snprintf(city, sizeof city, "city-%011d", i);
        ordinary.emplace_back(city);
    }
    const std::string plain = CityCatalogue(ordinary);
    double collidingFastest = 1e9;
    double ordinaryFastest = 1e9;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(tamsor::lines::ParseLines(plain, LineKind::Dynamic).count);
        const auto between = Clock::now();
        benchmark::DoNotOptimize(tamsor::lines::ParseLines(colliding, LineKind::Dynamic).count);
        const auto end = Clock::now();
        ordinaryFastest = std::min(ordinaryFastest, seconds(between - start));
        collidingFastest = std::min(collidingFastest, seconds(end - between));
        state.SetIterationTime(seconds(end - between));
    }
    SetPerLine(state, lines);
    state.counters["fastest_us"] = collidingFastest * 1e6;
    state.counters["ordinary_fastest_us"] = ordinaryFastest * 1e6;
    const std::string name = "ParseLines of " + tamsor::bench::Grouped(lines) + " colliding cities";
    tamsor::bench::Figures()[name] = {
        tamsor::bench::Fixed(collidingFastest * 1e3, 2) + " ms", collidingFastest / ordinaryFastest,
        "ordinary cities " + tamsor::bench::Fixed(ordinaryFastest * 1e3, 2) + " ms", 2.0};
}

enum class Held { Nothing, SameCatalogue, OtherLinesOfTheSameProvinces };

// Merges a catalogue into a list that holds nothing yet (every province is new:
// whole groups are moved in), the same catalogue (every line is found and
// updated), or other lines of the same provinces (every line is appended to its
// province's group, and every held line turns abandoned).
void MergeBenchmark(benchmark::State& state, Held held) {
    const int lines = static_cast<int>(state.range(0));
    const std::vector<LineGroup> groups =
        tamsor::lines::ParseLines(tamsor::bench::CatalogueText(lines), LineKind::Dynamic).groups;
    std::vector<LineGroup> heldGroups;
    if (held == Held::SameCatalogue) {
        heldGroups = groups;
    } else if (held == Held::OtherLinesOfTheSameProvinces) {
        heldGroups =
            tamsor::lines::ParseLines(tamsor::bench::CatalogueText(lines, 1), LineKind::Dynamic)
                .groups;
    }
    std::uint32_t stamp = 1;
    long long peakAbove = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<LineList>();
        if (held != Held::Nothing) {
            tamsor::lines::MergeLines(*list, heldGroups, [&] { return ++stamp; });
        }
        std::vector<LineGroup> incoming = groups;
        const long long before = liveBytes.load();
        peakBytes = before;
        counting = true;
        state.ResumeTiming();

        tamsor::lines::MergeLines(*list, std::move(incoming), [&] { return ++stamp; });

        state.PauseTiming();
        counting = false;
        peakAbove = std::max(peakAbove, peakBytes.load() - before);
        list.reset();
        state.ResumeTiming();
    }
    SetPerLine(state, lines);
    state.counters["peak_MiB"] = static_cast<double>(peakAbove) / (1024.0 * 1024.0);
}

void BM_MergeIntoNewList(benchmark::State& state) {
    MergeBenchmark(state, Held::Nothing);
}
void BM_MergeSameCatalogueAgain(benchmark::State& state) {
    MergeBenchmark(state, Held::SameCatalogue);
}
void BM_MergeNewLinesOfKnownProvinces(benchmark::State& state) {
    MergeBenchmark(state, Held::OtherLinesOfTheSameProvinces);
}

}  // namespace

// Fixed counts of runs per size (12 parses of 100,000 lines). Each merge needs a
// list and a catalogue made afresh outside the timing, which costs far more than
// a merge that moves whole groups: left to run until the merges alone added up
// to the minimum time, the three sizes took minutes.
void RegisterBenchmarks() {
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
    } merges[] = {{"BM_MergeIntoNewList", BM_MergeIntoNewList},
                  {"BM_MergeSameCatalogueAgain", BM_MergeSameCatalogueAgain},
                  {"BM_MergeNewLinesOfKnownProvinces", BM_MergeNewLinesOfKnownProvinces}};
    const struct {
        int lines;
        benchmark::IterationCount iterations;
    } sizes[] = {{1000, 200}, {10000, 40}, {100000, 8}};
    for (const auto& size : sizes) {
        benchmark::RegisterBenchmark("BM_ParseLinesVsPlainParse", BM_ParseLinesVsPlainParse)
            ->Arg(size.lines)
            ->Iterations(size.iterations * 3 / 2)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_ParseCollidingCities", BM_ParseCollidingCities)
        ->Arg(100000)
        ->Iterations(6)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    for (const auto& merge : merges) {
        for (const auto& size : sizes) {
            benchmark::RegisterBenchmark(merge.name, merge.run)
                ->Arg(size.lines)
                ->Iterations(size.iterations)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

int main(int argc, char** argv) {
    RegisterBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tamsor::bench::PrintFigures();
    return 0;
}
