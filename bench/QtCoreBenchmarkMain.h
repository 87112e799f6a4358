#pragma once

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// The stores under measurement live on a Qt event loop's thread; they need no widgets.
inline int runQtCoreBenchmarks(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
