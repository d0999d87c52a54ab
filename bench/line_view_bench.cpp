// The line list at size, drawn offscreen: a full fill, a filter, and a search
// from the click to the repainted list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/qt_bench_main.h"
#include "lines/line_list_view.h"
#include "lines/merge_lines.h"
#include "platform/system/ini_profile_file.h"
#include "platform/toolkit/window.h"

namespace {

using namespace tamsor;
using lines::LineGroup;
using lines::LineRecord;

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// `count` lines over 31 provinces, names of the lengths the service sends.
std::vector<LineGroup> Catalogue(int count) {
    constexpr int kProvinces = 31;
    std::vector<LineGroup> groups(kProvinces);
    for (int p = 0; p < kProvinces; ++p) {
        groups[static_cast<size_t>(p)].province = "省份" + std::to_string(p);
    }
    for (int i = 0; i < count; ++i) {
        LineGroup& group = groups[static_cast<size_t>(i % kProvinces)];
        // Appended to, not prepended: GCC 12 warns wrongly about a literal
        // put before a temporary string (-Wrestrict).
        group.lines.push_back(LineRecord{group.province,
                                         std::string("城市").append(std::to_string(i)),
                                         std::string("h").append(std::to_string(i)) + ".example",
                                         "电信",
                                         i % 50 == 0 ? 7 : 0,
                                         0,
                                         {}});
    }
    return groups;
}

// The main window's line-list controls with a view over a dynamic catalogue of
// `count` lines. The catalogue is marked as downloading, so the fills start no
// download of their own.
struct Bench {
    explicit Bench(int count) {
        {
            std::lock_guard guard(catalogues.DynamicLines.lock);
            lines::MergeLines(catalogues.DynamicLines, Catalogue(count));
        }
        lines::TryClaimDownload(catalogues.DynamicLines);
        values.lineMode = lines::kDynamicMode;
        window.show();
        QApplication::processEvents();
        view = std::make_unique<lines::LineListView>(
            lines::LineViewControls{lineList, provinceList, provinceChosen, provinceArrow,
                                    searchBox, searchButton, dynamicLabel, dynamicMark, staticLabel,
                                    staticMark, currentLine, chosenLine, connectionStatus},
            lines::LineViewServices{catalogues, values, workers,
                                    [this] {
                                        return service::Settings(
                                            profile,
                                            dir.filePath(QStringLiteral("T.INI")).toStdString());
                                    },
                                    [](lines::LineKind) { return service::CatalogueReply{}; },
                                    [](const std::string&) { return true; },
                                    [](const std::string&) {}, QPixmap(), QPixmap()});
        lineList->viewport()->installEventFilter(&paints);
    }

    QTemporaryDir dir;
    platform::IniProfileFile profile;
    lines::Catalogues catalogues;
    lines::LineViewValues values;
    toolkit::Window window{"MainWindow", {929, 604}};
    toolkit::TransparentLabel* dynamicLabel = Label({278, 12, 70, 20});
    toolkit::PictureBox* dynamicMark = new toolkit::PictureBox(&window, "d", {276, 14, 15, 15});
    toolkit::TransparentLabel* staticLabel = Label({380, 13, 70, 20});
    toolkit::PictureBox* staticMark = new toolkit::PictureBox(&window, "s", {376, 14, 15, 15});
    toolkit::TransparentLabel* provinceChosen = Label({534, 16, 56, 16});
    toolkit::TransparentLabel* provinceArrow = Label({595, 15, 16, 17});
    toolkit::ReportList* provinceList = new toolkit::ReportList(&window, "p", {523, 36, 87, 25});
    toolkit::EditBox* searchBox = new toolkit::EditBox(&window, "e", {648, 12, 110, 23});
    toolkit::TransparentLabel* searchButton = Label({763, 10, 39, 24});
    toolkit::ReportList* lineList = new toolkit::ReportList(&window, "l", {240, 77, 688, 363});
    toolkit::TransparentLabel* chosenLine = Label({372, 463, 260, 25});
    toolkit::TransparentLabel* currentLine = Label({315, 581, 165, 17});
    toolkit::TransparentLabel* connectionStatus = Label({556, 581, 372, 17});
    PaintCounter paints;
    toolkit::Workers workers;
    std::unique_ptr<lines::LineListView> view;

private:
    toolkit::TransparentLabel* Label(QRect geometry) {
        return new toolkit::TransparentLabel(&window, "t", geometry);
    }
};

void Press(QWidget* control) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, control->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
}

// The refill of a mode switch: both lists rebuilt from the catalogue.
void BM_FullFill(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bench.view->RefreshLineLists();
    }
    state.counters["rows"] = bench.lineList->RowCount();
    state.SetComplexityN(state.range(0));
}

// A filter that keeps every line, and one that scans every line for a few.
void BM_FilterAll(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bench.view->FilterLineList("省份 城市");
    }
    state.counters["rows"] = bench.lineList->RowCount();
    state.SetComplexityN(state.range(0));
}

void BM_FilterFew(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bench.view->FilterLineList("城市999");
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
