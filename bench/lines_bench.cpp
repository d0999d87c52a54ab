// Catalogue parsing and merging on generated catalogues of 1,000 to 100,000 lines,
// with the JSON parser's own parse of the same text as the reference.
//
// Memory is counted by replacing the global operator new/delete in this program:
// the merge benchmarks report the peak of live heap bytes above what was live when
// the merge started (the incoming groups already exist then and are not counted).
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "lines/merge_lines.h"
#include "lines/parse_lines.h"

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

// \u escapes as the service writes every character outside ASCII.
const std::vector<std::string> kProvinces = {"\\u5e7f\\u4e1c",
                                             "\\u6d59\\u6c5f",
                                             "\\u6c5f\\u82cf",
                                             "\\u5317\\u4eac",
                                             "\\u4e0a\\u6d77",
                                             "\\u56db\\u5ddd",
                                             "\\u6e56\\u5317",
                                             "\\u6e56\\u5357",
                                             "\\u6cb3\\u5357",
                                             "\\u6cb3\\u5317",
                                             "\\u5c71\\u4e1c",
                                             "\\u5c71\\u897f",
                                             "\\u798f\\u5efa",
                                             "\\u5b89\\u5fbd",
                                             "\\u6c5f\\u897f",
                                             "\\u8fbd\\u5b81",
                                             "\\u5409\\u6797",
                                             "\\u9655\\u897f",
                                             "\\u4e91\\u5357",
                                             "\\u8d35\\u5dde",
                                             "\\u5e7f\\u897f",
                                             "\\u7518\\u8083",
                                             "\\u9752\\u6d77",
                                             "\\u5929\\u6d25",
                                             "\\u91cd\\u5e86",
                                             "\\u897f\\u85cf",
                                             "\\u5b81\\u590f",
                                             "\\u65b0\\u7586",
                                             "\\u6d77\\u5357",
                                             "\\u9ed1\\u9f99"
                                             "\\u6c5f"};
const std::vector<std::string> kIsps = {"\\u7535\\u4fe1", "\\u8054\\u901a", "\\u79fb\\u52a8"};

// A catalogue reply of `count` lines, provinces interleaved as the service sends
// them, every domain distinct (and distinct between generations), one line in a
// hundred faulty.
std::string Catalogue(int count, int generation = 0) {
    std::string text = "{\"code\": 200, \"msg\": \"success\", \"data\": [";
    for (int i = 0; i < count; ++i) {
        const size_t province = static_cast<size_t>(i) % kProvinces.size();
        text += i ? ", " : "";
        text += "{\"province\": \"" + kProvinces[province] + "\", \"city\": \"\\u57ce" +
                std::to_string(i % 97) + "\", \"domain\": \"p" + std::to_string(province) + "-g" +
                std::to_string(generation) + "-n" + std::to_string(i) +
                ".lines.tamsor.example\", \"isp\": \"" +
                kIsps[static_cast<size_t>(i) % kIsps.size()] +
                "\", \"status\": " + (i % 100 == 99 ? "7" : "0") + "}";
    }
    return text + "]}";
}

void SetPerLine(benchmark::State& state, int lines) {
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["per_line"] = benchmark::Counter(
        static_cast<double>(lines),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The plain parse's time per run: with one parser kept warm across runs, or with a
// new parser each run (as any one-off parse, ParseLines included, pays: a new
// parser's buffers are fresh memory, and at 100,000 lines their page faults
// outweigh the parse itself).
double PlainParseSeconds(const std::string& text, bool freshParser) {
    simdjson::dom::parser warm;
    simdjson::dom::element root;
    benchmark::DoNotOptimize(warm.parse(text).get(root));
    const int rounds = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (freshParser) {
            simdjson::dom::parser parser;
            benchmark::DoNotOptimize(parser.parse(text).get(root));
        } else {
            benchmark::DoNotOptimize(warm.parse(text).get(root));
        }
        benchmark::DoNotOptimize(root);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_PlainParse(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string text = Catalogue(lines);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        benchmark::DoNotOptimize(parser.parse(text).get(root));
        benchmark::DoNotOptimize(root);
    }
    SetPerLine(state, lines);
}

void BM_PlainParseFreshParser(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string text = Catalogue(lines);
    for (auto _ : state) {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        benchmark::DoNotOptimize(parser.parse(text).get(root));
        benchmark::DoNotOptimize(root);
    }
    SetPerLine(state, lines);
}

void BM_ParseLines(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string text = Catalogue(lines);
    const double warmParse = PlainParseSeconds(text, false);
    const double freshParse = PlainParseSeconds(text, true);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto parsed = tamsor::lines::ParseLines(text, LineKind::Dynamic);
        benchmark::DoNotOptimize(parsed.count);
    }
    const double own =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    SetPerLine(state, lines);
    state.counters["vs_plain_parse"] = own / warmParse;
    state.counters["vs_fresh_parser"] = own / freshParse;
}

enum class Held { Nothing, SameCatalogue, OtherLinesOfTheSameProvinces };

// Merges a catalogue into a list that holds nothing yet (every province is new:
// whole groups are moved in), the same catalogue (every line is found and
// updated), or other lines of the same provinces (every line is appended to its
// province's group, and every held line turns abandoned).
void MergeBenchmark(benchmark::State& state, Held held) {
    const int lines = static_cast<int>(state.range(0));
    const std::vector<LineGroup> groups =
        tamsor::lines::ParseLines(Catalogue(lines), LineKind::Dynamic).groups;
    std::vector<LineGroup> heldGroups;
    if (held == Held::SameCatalogue) {
        heldGroups = groups;
    } else if (held == Held::OtherLinesOfTheSameProvinces) {
        heldGroups = tamsor::lines::ParseLines(Catalogue(lines, 1), LineKind::Dynamic).groups;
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

BENCHMARK(BM_PlainParse)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainParseFreshParser)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseLines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeIntoNewList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeSameCatalogueAgain)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeNewLinesOfKnownProvinces)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
