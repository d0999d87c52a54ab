// The IP history at its bound of 100,000 rows: one write as the window thread
// makes it after each shown address, opening the history window, and one
// keystroke in its search box from the key event to the repainted list.
// Target: a keystroke within one frame, 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/history_window.h"
#include "bench/qt_bench_main.h"
#include "history/history_file.h"
#include "history/ip_history_store.h"

namespace {

using namespace tamsor;

constexpr int kRows = 100000;
constexpr double kKeystrokeTargetMs = 16.0;

history::HistoryEntry Address(int i) {
    history::HistoryEntry entry;
    entry.ip = "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "." +
               std::to_string(i % 256);
    entry.location =
        i % 3 == 0 ? "广东省深圳市 电信" : (i % 3 == 1 ? "浙江省杭州市 联通" : "北京市 移动");
    entry.province = i % 3 == 0 ? "广东" : (i % 3 == 1 ? "浙江" : "北京");
    entry.city = i % 3 == 0 ? "深圳" : (i % 3 == 1 ? "杭州" : "北京");
    entry.host = "line" + std::to_string(i % 40) + ".lines.tamsor.example";
    entry.protocol = "PPTP";
    entry.shownAt = 1'700'000'000 + i * 60;
    return entry;
}

// One store of 100,000 rows on disk, made once for all the benchmarks.
struct FullHistory {
    FullHistory() : store(history::HistoryFileIn(dir.path().toStdString())) {
        for (int i = 0; i < kRows; ++i) {
            store.Record(Address(i));
        }
        // The rows are written by the store's worker: the window reads them from the file.
        store.WaitWritten(std::chrono::minutes(10));
    }
    QTemporaryDir dir;
    history::IpHistoryStore store;
};

FullHistory& Full() {
    static FullHistory full;
    return full;
}

void Type(QWidget* box, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(box, &release);
}

void BM_RecordOneAddressAtTheBound(benchmark::State& state) {
    history::IpHistoryStore& store = Full().store;
    int i = kRows;
    for (auto _ : state) {
        store.Record(Address(i++));
        // The caller's part is the queueing; the write is the worker's, timed with it.
        store.WaitWritten(std::chrono::seconds(60));
    }
    state.counters["rows"] = static_cast<double>(store.RowCount());
}
BENCHMARK(BM_RecordOneAddressAtTheBound)->Unit(benchmark::kMicrosecond);

void BM_OpenHistoryWindow(benchmark::State& state) {
    history::IpHistoryStore& store = Full().store;
    for (auto _ : state) {
        app::HistoryWindow window(store);
        window.Refresh();
        window.Load();
        window.repaint();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.超级列表框_IP记录->RowCount());
    }
    state.counters["rows"] = static_cast<double>(store.RowCount());
}
BENCHMARK(BM_OpenHistoryWindow)->Unit(benchmark::kMillisecond);

// Types "10.1.2" and deletes it again, key by key: each iteration is one
// keystroke, from the key event to the list repainted.
void BM_SearchKeystroke(benchmark::State& state) {
    app::HistoryWindow window(Full().store);
    window.Refresh();
    window.Load();
    QCoreApplication::processEvents();
    const QString typed = QStringLiteral("10.1.2");
    int position = 0;
    bool deleting = false;
    for (auto _ : state) {
        if (!deleting) {
            const QChar c = typed[position];
            Type(window.编辑框_搜索,
                 c == QLatin1Char('.') ? Qt::Key_Period : static_cast<Qt::Key>(c.unicode()),
                 QString(c));
            deleting = ++position == typed.size();
        } else {
            Type(window.编辑框_搜索, Qt::Key_Backspace, {});
            deleting = --position != 0;
        }
        window.超级列表框_IP记录->repaint();
    }
    state.counters["target_ms"] = kKeystrokeTargetMs;
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    return tamsor::bench::RunQtBenchmarks(argc, argv);
}
