#pragma once

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// main() of the benchmarks that open the real window: the offscreen platform unless another is
// asked for, and a home of their own, since the window settles its folders at start.
#define KAVREL_WINDOW_BENCHMARK_MAIN()                                                  \
    int main(int argc, char** argv)                                                     \
    {                                                                                   \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                             \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                    \
        QTemporaryDir home;                                                             \
        qputenv("HOME", home.path().toUtf8());                                          \
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());             \
        QApplication app(argc, argv);                                                   \
        QApplication::setQuitOnLastWindowClosed(false);                                 \
        benchmark::Initialize(&argc, argv);                                             \
        benchmark::RunSpecifiedBenchmarks();                                            \
        benchmark::Shutdown();                                                          \
        return 0;                                                                       \
    }
