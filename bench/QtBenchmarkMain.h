#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

// The widgets and fonts under measurement need an application object; it runs offscreen unless a
// platform is set.
inline int runQtBenchmarks(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
