// Sorting the line list at size: by the latency column (a derived column whose
// rank comes from the figures measured per host) and by a text column, each a
// full reorder of the list's rows and one model reset.
#include <benchmark/benchmark.h>

#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/qt_bench_main.h"
#include "lines/line_rows.h"
#include "platform/toolkit/report_list.h"

namespace {

using namespace tamsor;

// A list with the line list's columns and `count` rows of distinct cities and
// hosts, every host with a figure between 5 and 1500 ms (a tenth timed out).
struct SortBench {
    explicit SortBench(int count) {
        for (int column = 0; column <= lines::kColumnLatency; ++column) {
            list.AddColumn("c", column == lines::kColumnServer ? 0 : 60);
        }
        std::mt19937 random(7);
        std::uniform_int_distribution<std::int64_t> figure(5'000, 1'500'000);
        std::vector<toolkit::ReportRow> rows;
        rows.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const std::string host = "line" + std::to_string(i) + ".lines.example";
            toolkit::ReportRow row(lines::kLineColumnCount);
            row[lines::kColumnProvince] = "省份" + std::to_string(i % 31);
            row[lines::kColumnCity] = "城市" + std::to_string(i * 7919 % count);
            row[lines::kColumnIsp] = "电信";
            row[lines::kColumnStatus] = "正常";
            row[lines::kColumnServer] = host;
            rows.push_back(std::move(row));
            figures[host] =
                i % 10 == 0 ? std::numeric_limits<std::int64_t>::max() - 1 : figure(random);
        }
        list.SetDerivedColumn(
            lines::kColumnLatency,
            {lines::kColumnServer,
             [this](std::string_view host) {
                 return std::to_string(figures.at(std::string(host)) / 1000) + " ms";
             },
             [this](std::string_view host) { return figures.at(std::string(host)); }});
        list.ReplaceRows(std::move(rows));
    }

    QWidget window;
    toolkit::ReportList list{&window, "l", {0, 0, 688, 363}};
    std::unordered_map<std::string, std::int64_t> figures;
};

void BM_SortByLatency(benchmark::State& state) {
    SortBench bench(static_cast<int>(state.range(0)));
    bool descending = false;
    for (auto _ : state) {
        bench.list.SortBy(lines::kColumnLatency, descending);
        descending = !descending;
    }
    state.counters["rows"] = bench.list.RowCount();
}

void BM_SortByCity(benchmark::State& state) {
    SortBench bench(static_cast<int>(state.range(0)));
    bool descending = false;
    for (auto _ : state) {
        bench.list.SortBy(lines::kColumnCity, descending);
        descending = !descending;
    }
    state.counters["rows"] = bench.list.RowCount();
}

BENCHMARK(BM_SortByLatency)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByCity)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tamsor::bench::RunQtBenchmarks(argc, argv);
}
