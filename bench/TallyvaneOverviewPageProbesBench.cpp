// One overview probe refresh (both status pages over loopback TLS, the router and internet hops
// against a loopback listener, an injected lookup) while the main thread's event loop is watched:
// each stretch from the dispatcher waking to it blocking again, plus the synchronous start of the
// refresh, is time the main thread spends away from its events. Reports, per refresh, the longest
// such stretch, in wall and in thread CPU time: its median, 99th percentile and maximum over all
// refreshes, the first refresh's, how many exceeded 1 ms, and the probes' construction.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <time.h>

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Overview/Page/OverviewProbes.h"
#include "Tallyvane/Overview/Page/tests/OverviewProbeTestSupport.h"
#include "bench/QtCoreBenchmarkMain.h"

using namespace tallyvane;

namespace {

using Clock = std::chrono::steady_clock;

// The main thread's own CPU time: on a loaded machine a stretch's wall time also holds the time
// the thread waited for a core, which is not work it did.
Clock::duration threadCpuNow()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The longest stretch the main thread's dispatcher spent between waking and blocking again, in
// wall time and in the thread's CPU time.
class AwakeStretches {
public:
    struct Stretch {
        Clock::duration wall {};
        Clock::duration cpu {};
    };

    explicit AwakeStretches(QAbstractEventDispatcher* dispatcher)
    {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &m_context, [this] {
            m_since = Stretch { Clock::now().time_since_epoch(), threadCpuNow() };
        });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &m_context, [this] {
            if (m_since)
                note({ Clock::now().time_since_epoch() - m_since->wall, threadCpuNow() - m_since->cpu });
            m_since.reset();
        });
    }
    void note(Stretch stretch)
    {
        m_longest.wall = std::max(m_longest.wall, stretch.wall);
        m_longest.cpu = std::max(m_longest.cpu, stretch.cpu);
    }
    Stretch takeLongest() { return std::exchange(m_longest, Stretch {}); }

private:
    QObject m_context;
    std::optional<Stretch> m_since;
    Stretch m_longest {};
};

double inMilliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double percentile(std::vector<double> values, double rank)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(rank * static_cast<double>(values.size() - 1))];
}

void BM_ProbeRefreshMainThreadStretch(benchmark::State& state)
{
    LoopbackHttpsServer server({ "status.claude.com", "status.openai.com" });
    server.get("/api/v2/summary.json", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"status":{"indicator":"minor","description":"Partial outage"},)"
                             R"("incidents":[{"name":"Elevated errors","status":"investigating"}]})",
            "application/json");
    });
    LoopbackPort listener { LoopbackPort::Mode::listening, 512 };
    const auto folder = makeTemporaryFolder("overview-probe-bench-");
    std::ofstream(folder / "route") << loopbackRouteTable();
    auto targets = OverviewProbeTargets::standard();
    targets.statusOptions = server.clientOptions({ "status.claude.com", "status.openai.com" });
    targets.routeTable = folder / "route";
    targets.routerPorts = { listener.port() };
    targets.internetAddress = "127.0.0.1";
    targets.internetPort = listener.port();
    targets.lookup = [](const std::string&) { return true; };

    ManualLoopClock clock;
    const auto madeAt = Clock::now();
    OverviewProbes probes(clock, targets);
    const auto made = Clock::now() - madeAt;
    AwakeStretches stretches(QAbstractEventDispatcher::instance());
    std::vector<double> longestMs;
    std::vector<double> longestCpuMs;
    bool allStored = true;
    for (auto _ : state) {
        clock.advance(OverviewProbes::kProviderInterval + Seconds(1)); // both probes due
        QEventLoop loop;
        std::optional<bool> stored;
        stretches.takeLongest();
        const auto start = Clock::now();
        const auto startCpu = threadCpuNow();
        probes.refresh().then([&](bool result) {
            stored = result;
            loop.quit();
        });
        stretches.note({ Clock::now() - start, threadCpuNow() - startCpu });
        if (!stored)
            loop.exec();
        allStored = allStored && stored.value_or(false) && probes.providers().size() == 2 && probes.path();
        const auto longest = stretches.takeLongest();
        longestMs.push_back(inMilliseconds(longest.wall));
        longestCpuMs.push_back(inMilliseconds(longest.cpu));
    }
    std::filesystem::remove_all(folder);
    if (!allStored)
        state.SkipWithError("a refresh stored no result");
    state.counters["made_ms"] = inMilliseconds(made);
    const auto overOneMs = [](const std::vector<double>& values) {
        return double(std::count_if(values.begin(), values.end(), [](double ms) { return ms > 1; }));
    };
    state.counters["first_longest_ms"] = longestMs.front();
    state.counters["over_1ms"] = overOneMs(longestMs);
    state.counters["longest_median_ms"] = percentile(longestMs, 0.5);
    state.counters["longest_p99_ms"] = percentile(longestMs, 0.99);
    state.counters["longest_max_ms"] = percentile(longestMs, 1.0);
    // Wall over 1 ms with CPU far below is the thread waiting for a core, not work it did.
    state.counters["first_longest_cpu_ms"] = longestCpuMs.front();
    state.counters["cpu_over_1ms"] = overOneMs(longestCpuMs);
    state.counters["longest_cpu_median_ms"] = percentile(longestCpuMs, 0.5);
    state.counters["longest_cpu_p99_ms"] = percentile(longestCpuMs, 0.99);
    state.counters["longest_cpu_max_ms"] = percentile(longestCpuMs, 1.0);
}
BENCHMARK(BM_ProbeRefreshMainThreadStretch)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runQtCoreBenchmarks(argc, argv);
}
