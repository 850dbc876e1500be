#pragma once
// The main of every benchmark that paints or builds widgets: an application object on the
// offscreen platform unless the caller names another (a benchmark may be watched under a display),
// then the benchmarks that `registrieren` adds to those the program registered statically.
#include <QApplication>

#include <benchmark/benchmark.h>

namespace wachstum {

template <class R> int qtMain(int argc, char** argv, R registrieren) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registrieren();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace wachstum
