// Sorting the line list at size, as a click on a heading sorts it: the real
// view over a catalogue of realistic lines (31 provinces, every city and host
// its own, four carriers, a faulty line in a hundred) with figures for most
// hosts as the prober hands them over; one full reorder and one model reset per
// click. Each heading is timed, the latency's among them.
//
// Prints one figure per heading: the time of a sort of 100,000 lines against
// the budget of 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/qt_bench_main.h"
#include "lines/line_list_view.h"
#include "lines/line_rows.h"
#include "lines/merge_lines.h"
#include "platform/system/ini_profile_file.h"
#include "platform/toolkit/window.h"

namespace {

using namespace tamsor;

constexpr double kBudgetMs = 50;

const std::array<const char*, 31> kProvinces = {
    "北京", "天津", "河北", "山西", "内蒙古", "辽宁", "吉林", "黑龙江", "上海", "江苏", "浙江",
    "安徽", "福建", "江西", "山东", "河南",   "湖北", "湖南", "广东",   "广西", "海南", "重庆",
    "四川", "贵州", "云南", "西藏", "陕西",   "甘肃", "青海", "宁夏",   "新疆"};
const std::array<const char*, 4> kIsps = {"电信", "联通", "移动", "BGP"};
// Characters that city and district names are made of.
const std::array<const char*, 48> kNameCharacters = {
    "安", "宝", "昌", "城", "大", "德", "东", "丰", "港", "广", "海", "和", "河", "湖", "华", "淮",
    "吉", "江", "金", "锦", "景", "康", "乐", "丽", "临", "龙", "隆", "宁", "平", "浦", "庆", "泉",
    "山", "石", "顺", "泰", "通", "西", "仙", "新", "兴", "阳", "宜", "永", "元", "云", "州", "庄"};

// `count` lines; the i-th line's city is a name of two to four characters made
// from the number i, so that no two cities are alike.
std::vector<lines::LineGroup> Catalogue(int count) {
    std::vector<lines::LineGroup> groups(kProvinces.size());
    for (size_t p = 0; p < kProvinces.size(); ++p) {
        groups[p].province = kProvinces[p];
    }
    std::mt19937 random(11);
    for (int i = 0; i < count; ++i) {
        // A scattered number, so that neighbours in the catalogue are not neighbours by name.
        const auto scattered = static_cast<size_t>(i) * 7919 % static_cast<size_t>(count);
        std::string city;
        for (size_t n = scattered + kNameCharacters.size(); n > 0; n /= kNameCharacters.size()) {
            city += kNameCharacters[n % kNameCharacters.size()];
        }
        lines::LineGroup& group = groups[random() % groups.size()];
        const std::string isp = kIsps[random() % kIsps.size()];
        // Appended to, not prepended: GCC 12 warns wrongly about a literal put
        // before a temporary string (-Wrestrict).
        const std::string host = std::string("p")
                                     .append(std::to_string(&group - groups.data()))
                                     .append("-n")
                                     .append(std::to_string(i))
                                     .append(".lines.tamsor.example");
        group.lines.push_back({group.province, city, host, isp, i % 100 == 99 ? 7 : 0, 0, {}});
    }
    return groups;
}

// Figures for nine hosts in ten: 5 to 1500 ms, one in ten of them no answer.
std::vector<lines::HostLatency> Figures(const std::vector<lines::LineGroup>& groups) {
    std::vector<lines::HostLatency> figures;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int64_t> microseconds(5'000, 1'500'000);
    for (const lines::LineGroup& group : groups) {
        for (const lines::LineRecord& line : group.lines) {
            const auto draw = random() % 10;
            if (draw != 0) {
                figures.push_back({std::string(line.domain.view()), draw != 1,
                                   std::chrono::microseconds(microseconds(random)), 1723});
            }
        }
    }
    return figures;
}

// The main window's line-list controls and headings with the view over a
// dynamic catalogue of `count` lines, filled and with its figures. The
// catalogue is marked as downloading, so the fill starts no download.
struct Bench {
    explicit Bench(int count) {
        std::vector<lines::LineGroup> groups = Catalogue(count);
        std::vector<lines::HostLatency> figures = Figures(groups);
        {
            std::lock_guard guard(catalogues.DynamicLines.lock);
            lines::MergeLines(catalogues.DynamicLines, std::move(groups));
        }
        lines::TryClaimDownload(catalogues.DynamicLines);
        values.lineMode = lines::kDynamicMode;
        view = std::make_unique<lines::LineListView>(
            lines::LineViewControls{lineList, provinceList, Label(), Label(), searchBox, Label(),
                                    Label(), Mark(), Label(), Mark(), Label(), Label(), Label(),
                                    Label(), Label(), Label(), Label(), Label(), Label()},
            lines::LineViewServices{catalogues, values, workers,
                                    [this] {
                                        return service::Settings(
                                            profile,
                                            dir.filePath(QStringLiteral("T.INI")).toStdString());
                                    },
                                    [](lines::LineKind) { return service::CatalogueReply{}; },
                                    [](const std::string&) { return true; },
                                    [](const std::string&) {}, QPixmap(), QPixmap()});
        view->RefreshLineLists();
        view->TakeLatencies(std::move(figures));
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    platform::IniProfileFile profile;
    lines::Catalogues catalogues;
    lines::LineViewValues values;
    toolkit::Window window{"MainWindow", {929, 604}};
    toolkit::ReportList* provinceList = new toolkit::ReportList(&window, "p", {523, 36, 87, 25});
    toolkit::EditBox* searchBox = new toolkit::EditBox(&window, "e", {648, 12, 110, 23});
    toolkit::ReportList* lineList = new toolkit::ReportList(&window, "l", {240, 77, 688, 363});
    toolkit::Workers workers;
    std::unique_ptr<lines::LineListView> view;

private:
    toolkit::TransparentLabel* Label() {
        return new toolkit::TransparentLabel(&window, "t", {0, 0, 40, 16});
    }
    toolkit::PictureBox* Mark() { return new toolkit::PictureBox(&window, "m", {0, 0, 15, 15}); }
};

struct Heading {
    const char* name;
    int column;
};
constexpr std::array<Heading, 5> kHeadings = {{{"province", lines::kColumnProvince},
                                               {"city", lines::kColumnCity},
                                               {"carrier", lines::kColumnIsp},
                                               {"latency", lines::kColumnLatency},
                                               {"status", lines::kColumnStatus}}};

// One click on a heading per iteration: the same heading again turns the
// order round, so ascending and descending sorts alternate.
void BM_SortByHeading(benchmark::State& state) {
    const Heading heading = kHeadings[static_cast<size_t>(state.range(0))];
    const int count = static_cast<int>(state.range(1));
    Bench bench(count);
    double total = 0;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench.view->SortByColumn(heading.column);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        total += took.count();
        slowest = std::max(slowest, took.count());
    }
    state.SetLabel(heading.name);
    state.counters["rows"] = bench.lineList->RowCount();
    state.counters["slowest_ms"] = slowest;
    if (count == 100000 && state.iterations() > 0) {
        const double mean = total / static_cast<double>(state.iterations());
        bench::Figures()[std::string("Sort of 100,000 lines by ") + heading.name] = {
            bench::Fixed(mean, 1) + " ms a click (slowest " + bench::Fixed(slowest, 1) + " ms)",
            mean / kBudgetMs, "the budget " + bench::Fixed(kBudgetMs, 0) + " ms", 1.0};
    }
}

// For comparison: Qt's own sort/filter proxy over the same model, sorting by
// city as the proxy does, comparing the cells' texts through the model for
// every comparison. The list keeps its own order of places instead.
void BM_ProxySortByCity(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Bench bench(count);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(bench.lineList->model());
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        proxy.sort(-1);
        proxy.sort(lines::kColumnCity, Qt::AscendingOrder);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        slowest = std::max(slowest, took.count());
    }
    state.counters["rows"] = proxy.rowCount();
    state.counters["slowest_ms"] = slowest;
    if (count == 100000) {
        bench::Figures()["Sort of 100,000 lines by city through QSortFilterProxyModel"] = {
            bench::Fixed(slowest, 1) + " ms", slowest / kBudgetMs,
            "the budget " + bench::Fixed(kBudgetMs, 0) + " ms", 1.0};
    }
}

BENCHMARK(BM_ProxySortByCity)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SortByHeading)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int result = tamsor::bench::RunQtBenchmarks(argc, argv);
    tamsor::bench::PrintFigures();
    return result;
}
