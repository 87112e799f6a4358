#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MeterCore/Clock.h"
#include "MeterCore/FileDescriptor.h"
#include "MeterCore/ProcessRunner.h"
#include "Platform/Linux/ProcTableSource.h"
#include "SystemCore/ProcessReader.h"

using namespace tallyvane;

namespace {

constexpr int kChildren = 2000;

// 2,000 sleeping children for the whole run, killed and reaped at the end.
class Sleepers {
public:
    Sleepers()
    {
        for (int i = 0; i < kChildren; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
        // Let every child finish replacing its image, so the measurement sees a settled table.
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    ~Sleepers()
    {
        for (const auto pid : m_pids)
            ::kill(pid, SIGKILL);
        for (const auto pid : m_pids)
            ::waitpid(pid, nullptr, 0);
    }
    std::size_t count() const { return m_pids.size(); }

private:
    std::vector<pid_t> m_pids;
};

Sleepers& sleepers()
{
    static Sleepers children;
    return children;
}

// Each process's folder and its `file`, opened.
std::vector<std::pair<std::string, FileDescriptor>> openEach(const char* file)
{
    std::vector<std::pair<std::string, FileDescriptor>> processes;
    for (const auto& folder : std::filesystem::directory_iterator("/proc")) {
        const auto name = folder.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        FileDescriptor opened(::open((folder.path() / file).c_str(), O_RDONLY | O_CLOEXEC));
        if (opened.get() >= 0)
            processes.emplace_back(folder.path().string(), std::move(opened));
    }
    return processes;
}

double threadUserMilliseconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec) * 1e3 + double(usage.ru_utime.tv_usec) / 1e3;
}

} // namespace

// One read of every process (some 2,300 with the children), caches warm as in steady operation:
// each read is given the list the read before returned, as the process monitor gives it.
static void ProcessReaderRead(benchmark::State& state)
{
    sleepers();
    ProcTableSource source;
    ManualClock clock(dateFromUnixSeconds(double(::time(nullptr))));
    ProcessReader reader(source, clock);
    auto readings = reader.read();
    const double before = threadUserMilliseconds();
    for (auto _ : state)
        readings = reader.read(std::move(readings));
    state.counters["processes"] = double(readings.size());
    // The reader's own work, without the kernel's: steadier than the time on a busy machine.
    state.counters["user_ms"] = (threadUserMilliseconds() - before) / double(state.iterations());
}
BENCHMARK(ProcessReaderRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the kernel alone asks for the same table: one pread of each process's kept stat file and
// one stat call on its folder (the statm pread is measured apart, below). The floor under
// ProcessReaderRead; on a virtual machine each call can cost microseconds.
static void KernelCallsPerRead(benchmark::State& state)
{
    sleepers();
    const auto processes = openEach("stat");
    std::array<char, 4096> buffer {};
    for (auto _ : state) {
        for (const auto& [folder, stat] : processes) {
            benchmark::DoNotOptimize(::pread(stat.get(), buffer.data(), buffer.size(), 0));
            struct stat about { };
            benchmark::DoNotOptimize(::stat(folder.c_str(), &about));
        }
    }
    state.counters["processes"] = double(processes.size());
}
BENCHMARK(KernelCallsPerRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the footprint's read on every pass adds: one pread of each process's kept statm file.
static void StatmPreadPerRead(benchmark::State& state)
{
    sleepers();
    const auto files = openEach("statm");
    std::array<char, 256> buffer {};
    for (auto _ : state) {
        for (const auto& [folder, statm] : files)
            benchmark::DoNotOptimize(::pread(statm.get(), buffer.data(), buffer.size(), 0));
    }
    state.counters["processes"] = double(files.size());
}
BENCHMARK(StatmPreadPerRead)->Unit(benchmark::kMillisecond)->UseRealTime();

double childCPUMilliseconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The same table through ps, as the tool prints it; "ps_cpu_ms" is the tool's own CPU time.
static void PsOverTheSameProcesses(benchmark::State& state)
{
    sleepers();
    std::size_t bytes = 0;
    const double before = childCPUMilliseconds();
    for (auto _ : state) {
        bytes = ProcessRunner::run(
            "/bin/ps", { "-eo", "pid,ppid,uid,rss,time,comm,args" }, std::nullopt, std::nullopt, 30, 64 * 1024 * 1024)
                    .size();
    }
    state.counters["bytes"] = double(bytes);
    state.counters["ps_cpu_ms"] = (childCPUMilliseconds() - before) / double(state.iterations());
}
BENCHMARK(PsOverTheSameProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();

// The young-process tracking between reads. Steady: the 2,000 children are older than 30 s
// (the clock runs a minute ahead), so one listing is all; AllYoung: every child is watched.
static void TrackYoung(benchmark::State& state)
{
    sleepers();
    ProcTableSource source;
    const bool allYoung = state.range(0) != 0;
    ManualClock clock(dateFromUnixSeconds(double(::time(nullptr)) + (allYoung ? 0 : 60)));
    ProcessReader reader(source, clock);
    reader.read();
    for (auto _ : state) {
        clock.advance(Seconds(allYoung ? 0.001 : 1));
        benchmark::DoNotOptimize(reader.trackYoung(clock.now()));
    }
    state.counters["watched"] = double(reader.youngCount());
}
BENCHMARK(TrackYoung)->ArgName("allYoung")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One quarter-second pass of the tracking under a churn of busy children, as a desktop's shells
// and build tools start them: between two passes one or two children start, each spinning on a
// core, and those that have had their 1-3 s are ended and reaped by this process, whose count of
// reaped children the reads see (a read every 40 passes, untimed). The rest of the table is the
// machine's own processes (not the sleepers, which would be young themselves). Under callgrind,
// --toggle-collect=*trackYoung* counts the passes alone.
static void TrackYoungUnderChurn(benchmark::State& state)
{
    ProcTableSource source;
    const auto realNow = [] { return Date(std::chrono::system_clock::now()); };
    ManualClock clock(realNow());
    ProcessReader reader(source, clock);
    reader.read();
    struct Child {
        pid_t pid;
        int passesLeft;
    };
    std::vector<Child> children;
    int pass = 0;
    double watched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        for (auto& child : children) {
            if (--child.passesLeft == 0) {
                ::kill(child.pid, SIGKILL);
                ::waitpid(child.pid, nullptr, 0);
            }
        }
        std::erase_if(children, [](const Child& child) { return child.passesLeft == 0; });
        for (int started = 0; started < 1 + pass % 2; ++started) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            if (pid > 0)
                children.push_back({ pid, 4 + (pass * 7 + started * 3) % 9 });
        }
        clock.set(realNow());
        if (++pass % 40 == 0)
            reader.read();
        state.ResumeTiming();
        benchmark::DoNotOptimize(reader.trackYoung(clock.now()));
        watched += double(reader.youngCount());
    }
    for (const auto& child : children) {
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, nullptr, 0);
    }
    state.counters["watched"] = watched / double(state.iterations());
}
BENCHMARK(TrackYoungUnderChurn)->Iterations(120)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
