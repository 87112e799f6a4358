// Runs the system meter alone and prints each process snapshot it publishes, one JSON line each:
// when the table was read, the machine's CPU over the interval and what the snapshot adds up to
// (percent of one core; the machine holds 100 per online processor), the unattributed share and
// every application's CPU. The replies wait for a 2-s tick, as in the program. For the runs under
// load that compare the meter with the kernel (bench/cpu-under-load.sh).
//
//   ProcessUsageWatch <seconds> <cache folder>

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/MainThread.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/SystemMonitor.h"

using namespace tallyvane;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fputs("usage: ProcessUsageWatch <seconds> <cache folder>\n", stderr);
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    const std::filesystem::path folder = argv[2];
    DefaultsStore defaults(folder / "defaults.json");
    LoopWorkers workers;
    MainThread::SharedTick tick(Seconds(2));
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&tick] { tick.turn(); });
    turns.start(2000);
    SystemMonitor monitor(
        { .defaults = defaults, .clock = LoopClock::system(), .workers = workers, .cacheFolder = folder });
    std::optional<Date> printed;
    QObject::connect(&monitor, &SystemMonitor::changed, [&] {
        const auto& latest = monitor.processes().latest();
        if (!latest || latest->time == printed)
            return;
        printed = latest->time;
        nlohmann::json apps = nlohmann::json::object();
        double sum = latest->unattributedCPU;
        for (const AppUsage& app : latest->apps) {
            apps[app.name] = app.cpu;
            sum += app.cpu;
        }
        const nlohmann::json line { { "time", unixSeconds(latest->time) }, { "machine", monitor.processors() * 100 },
            { "sum", sum }, { "unattributed", latest->unattributedCPU }, { "apps", apps } };
        std::fputs((line.dump() + "\n").c_str(), stdout);
        std::fflush(stdout);
    });
    monitor.start(false);
    QTimer::singleShot(seconds * 1000, &application, &QCoreApplication::quit);
    application.exec();
    monitor.stop();
    return 0;
}
