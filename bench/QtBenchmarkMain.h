#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <time.h>

// The widgets and fonts under measurement need an application object; it runs offscreen unless a
// platform is set. `setup` runs once the application is made; what it returns lives until the
// benchmarks ended.
template <typename Setup> int runQtBenchmarks(int argc, char** argv, Setup setup)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    [[maybe_unused]] const auto kept = setup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

inline int runQtBenchmarks(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv, [] { return 0; });
}

// The calling thread's own CPU time in seconds: what the main thread spent, without the time it
// waited for a core or other threads worked.
inline double threadCPUSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
