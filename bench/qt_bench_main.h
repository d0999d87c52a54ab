#pragma once
// The main of a benchmark that needs the window toolkit: a QApplication on this
// thread (offscreen unless a platform is named), then the benchmarks.
#include <benchmark/benchmark.h>

#include <QApplication>

namespace tamsor::bench {

inline int RunQtBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tamsor::bench
