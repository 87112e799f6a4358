// How much of a burst of short-lived children reaches the program that started them, on this
// machine's own /proc in real time: a one-level burst (shells that count and end) and a three-level
// one (a shell that starts a shell that starts the counting shell). The children run a copy of
// /bin/sh under a name of its own, so their items are told from every other shell on the machine.
// A measurement, not a test: run it by hand,
//   TallyvaneSystemWidgetsShortLivedBench [seconds per burst, default 90]
// It prints, per burst, the CPU the program and its children used (getrusage) against the CPU the
// monitor credited to the program's and the children's items over the same reads.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/SystemMonitor.h"

extern "C" char** environ;

using namespace tallyvane;

namespace {

constexpr const char* kShellName = "burstsh";

double usedSeconds()
{
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    rusage self {};
    rusage children {};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) + seconds(children.ru_stime);
}

// The scripts of a burst, one file per level: level 1 counts for some 20-40 ms; level n runs level
// n - 1 and waits for it (": " after the command keeps a shell from replacing itself with it).
std::filesystem::path writeScripts(const std::filesystem::path& folder, const std::string& shell, int levels)
{
    std::filesystem::path previous;
    for (int level = 1; level <= levels; ++level) {
        const auto file = folder / ("level" + std::to_string(level) + ".sh");
        std::FILE* out = std::fopen(file.c_str(), "w");
        if (level == 1)
            std::fputs("i=0; while [ $i -lt 15000 ]; do i=$((i+1)); done\n", out);
        else
            std::fprintf(out, "'%s' '%s'; :\n", shell.c_str(), previous.c_str());
        std::fclose(out);
        previous = file;
    }
    return previous;
}

void runOne(const std::string& shell, const std::string& script)
{
    std::vector<std::string> words { shell, script };
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, shell.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return;
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Keeps `parallel` children running until stopped.
class Burst {
public:
    Burst(std::string shell, std::string script, int parallel)
    {
        for (int i = 0; i < parallel; ++i)
            m_threads.emplace_back([this, shell, script] {
                while (!m_stop)
                    runOne(shell, script);
            });
    }
    ~Burst()
    {
        m_stop = true;
        for (auto& thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop = false;
    std::vector<std::thread> m_threads;
};

void wait(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits for the next published read; its time.
Date nextRead(const ProcessMonitor& monitor)
{
    const auto before = monitor.latest() ? monitor.latest()->time : Date::min();
    while (!monitor.latest() || monitor.latest()->time == before)
        wait(0.05);
    return monitor.latest()->time;
}

struct Credited {
    double own = 0; // CPU seconds of this program's and its children's items
    double shortLived = 0; // of the unattributed rest
};

Credited creditedIn(const ProcessUsageSnapshot& snapshot, double interval, const std::string& ownLabel)
{
    Credited credited;
    for (const auto& app : snapshot.apps)
        for (const auto& item : app.items)
            if (item.label == ownLabel || item.label == kShellName)
                credited.own += item.cpu / 100 * interval;
    credited.shortLived = snapshot.unattributedCPU / 100 * interval;
    return credited;
}

void measure(SystemMonitor& system, const std::string& shell, int levels, double seconds)
{
    const auto& monitor = system.processes();
    const std::string ownLabel = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    const auto folder = std::filesystem::path(shell).parent_path() / ("levels" + std::to_string(levels));
    std::filesystem::create_directories(folder);
    Burst burst(shell, writeScripts(folder, shell, levels).string(), 2);
    Date last = nextRead(monitor);
    double usedAtLast = usedSeconds();
    const double usedAtStart = usedAtLast;
    Credited sum;
    double span = 0;
    while (span < seconds) {
        const Date now = nextRead(monitor);
        const double used = usedSeconds();
        const double interval = (now - last).count();
        const auto credited = creditedIn(*monitor.latest(), interval, ownLabel);
        sum.own += credited.own;
        sum.shortLived += credited.shortLived;
        span += interval;
        last = now;
        usedAtLast = used;
    }
    const double used = usedAtLast - usedAtStart;
    std::printf("%d-level burst over %.0f s: used %.2f CPU-s (%.0f %% of a core), credited to the program %.2f "
                "CPU-s = %.1f %%; machine-wide \"Short-lived processes\" %.2f CPU-s\n",
        levels, span, used, used / span * 100, sum.own, used > 0 ? sum.own / used * 100 : 0, sum.shortLived);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 90;
    const auto folder = makeTemporaryFolder("tallyvane-burst-");
    const auto shell = folder / kShellName;
    std::filesystem::copy_file("/bin/sh", shell);
    DefaultsStore defaults(folder / "defaults.json");
    LoopWorkers workers;
    {
        SystemMonitor system({ .defaults = defaults,
            .clock = LoopClock::system(),
            .workers = workers,
            .cacheFolder = folder / "cache" });
        system.start(false);
        nextRead(system.processes());
        measure(system, shell.string(), 1, seconds);
        measure(system, shell.string(), 3, seconds);
        system.stop();
    }
    std::filesystem::remove_all(folder);
    return 0;
}
