// The line list at size, drawn offscreen: a full fill, a filter, and a search
// from the click to the repainted list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>

#include "bench/line_view_fixture.h"
#include "bench/qt_bench_main.h"

namespace {

using namespace tamsor;
using bench::Bench;
using bench::Press;

// The refill of a mode switch: both lists rebuilt from the catalogue.
void BM_FullFill(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bench.view->RefreshLineLists();
    }
    state.counters["rows"] = bench.lineList->RowCount();
    state.SetComplexityN(state.range(0));
}

// A filter that keeps every line (by the endings of the city names), and one
// that scans every line for one city.
void BM_FilterAll(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bench.view->FilterLineList("市 县 区 镇");
    }
    state.counters["rows"] = bench.lineList->RowCount();
    state.SetComplexityN(state.range(0));
}

void BM_FilterFew(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bench.view->FilterLineList(tamsor::bench::PlaceNameUtf8(999));
    }
    state.counters["rows"] = bench.lineList->RowCount();
    state.SetComplexityN(state.range(0));
}

// From the click on the search label until the list has its rows and has been
// repainted with them.
void BM_SearchClickToShown(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    const int expected = static_cast<int>(state.range(0));
    bench.searchBox->SetText("");
    for (auto _ : state) {
        const int paintsBefore = bench.paints.paints;
        Press(bench.searchButton);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((bench.lineList->model()->rowCount() != expected ||
                bench.paints.paints == paintsBefore) &&
               std::chrono::steady_clock::now() < deadline) {
            QApplication::processEvents();
        }
        if (bench.paints.paints == paintsBefore) {
            state.SkipWithError("the list was not repainted");
            break;
        }
    }
    state.counters["rows"] = bench.lineList->RowCount();
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_FullFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_FilterAll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_FilterFew)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SearchClickToShown)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

int main(int argc, char** argv) {
    return tamsor::bench::RunQtBenchmarks(argc, argv);
}
