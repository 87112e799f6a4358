// The system meter's main-thread costs: one sampler pass as the main thread sees it (resuming the
// loop, merging the pass, recording it into the gauge archive), the item's signature on every 2-s
// update, an update that draws nothing, a redraw of the image, and a rebuild and paint of the open
// dropdown with six applications whose icons are cached. On xcb with a session bus
// (bench/run-targets.sh starts both), also the 2-s update as a panel gets it over D-Bus.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <ctime>
#include <memory>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/StatusItems/StatusItemTray.h"
#include "Tallyvane/System/SystemMenuPreferences.h"
#include "Tallyvane/System/SystemMonitor.h"
#include "Tallyvane/System/Widgets/SystemAppIcons.h"
#include "Tallyvane/System/Widgets/SystemMenuController.h"
#include "Tallyvane/System/Widgets/SystemMenuPopover.h"
#include "Tallyvane/System/Widgets/tests/FakeMachine.h"
#include "Tallyvane/System/Widgets/tests/FakeProcessTable.h"
#include "bench/QtBenchmarkMain.h"
#include "bench/StatusNotifierPanel.h"

namespace {

using namespace tallyvane;

double threadSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A running monitor on a fake machine with six applications, its 15 minutes of CPU readings full.
struct System {
    QTemporaryDir home;
    ManualLoopClock clock;
    LoopWorkers workers;
    AppEvents events;
    std::unique_ptr<DefaultsStore> defaults;
    std::unique_ptr<SystemMenuPreferences> preferences;
    std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
    std::shared_ptr<FakeProcessTable> table = std::make_shared<FakeProcessTable>();
    std::unique_ptr<SystemMonitor> monitor;
    SystemAppIcons icons { nullptr, clock };
    std::unique_ptr<SystemMenuController> item;

    System()
    {
        ::setenv("XDG_DATA_HOME", home.filePath("data").toUtf8().constData(), 1);
        defaults = std::make_unique<DefaultsStore>(home.filePath("defaults.json").toStdString());
        preferences = std::make_unique<SystemMenuPreferences>(*defaults, events);
        preferences->setVisible(true);
        for (std::int32_t pid = 100; pid < 106; ++pid) {
            table->entries[pid] = ProcessEntry { .pid = pid,
                .ppid = 1,
                .uid = 1000,
                .name = "app" + std::to_string(pid),
                .start = clock.now() - Seconds(3600),
                .cpuNanos = 0,
                .childNanos = 0,
                .resident = std::uint64_t(pid) << 22,
                .footprint = std::uint64_t(pid) << 22,
                .swapped = 0 };
            table->cgroups[pid] = "/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.example.App"
                + std::to_string(pid) + "-" + std::to_string(pid * 7) + ".scope";
        }
        monitor = std::make_unique<SystemMonitor>(SystemMonitor::Services { .defaults = *defaults,
            .clock = clock,
            .workers = workers,
            .machine = machine,
            .processTable = table,
            .processTicks = std::make_shared<FakeMachine>(),
            .processors = 8 });
        item = std::make_unique<SystemMenuController>(SystemMenuController::Services {
            .monitor = *monitor, .preferences = *preferences, .defaults = *defaults, .icons = icons, .clock = clock });
        monitor->start(false);
        settle();
        for (int pass = 0; pass < 180; ++pass)
            this->pass();
    }
    ~System()
    {
        item.reset();
        monitor.reset();
        settle();
    }
    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            pumpUntil([&] { return workers.active() == 0; });
            drainEvents();
        }
    }
    // One 5-s pass; the process cycle and the young-process watch run within it as they fall due.
    void pass()
    {
        for (int step = 0; step < 5; ++step) {
            for (std::int32_t pid = 100; pid < 106; ++pid)
                table->spend(pid, std::uint64_t(pid - 99) * 20'000'000);
            clock.advance(Seconds(1));
            settle();
        }
    }
    StatusItemContext context() const
    {
        return { .pixelRatio = 2, .foreground = Qt::black, .nowUnixSeconds = unixSeconds(clock.now()) };
    }
};

System& shared()
{
    static System system;
    return system;
}

// Main-thread CPU time of one 5-s pass (five 1-s steps of the young-process watch, a process cycle
// every other pass): the machine read and the process reads run on the workers.
void BM_SystemPassMainThread(benchmark::State& state)
{
    auto& system = shared();
    for (auto _ : state) {
        const double before = threadSeconds();
        system.pass();
        state.SetIterationTime(threadSeconds() - before);
    }
}
BENCHMARK(BM_SystemPassMainThread)->UseManualTime()->Iterations(60)->Unit(benchmark::kMicrosecond);

void BM_SystemItemSignature(benchmark::State& state)
{
    auto& system = shared();
    system.preferences->setStyle(static_cast<SystemMenuStyle>(state.range(0)));
    const auto context = system.context();
    for (auto _ : state)
        benchmark::DoNotOptimize(system.item->renderKey(context));
}
BENCHMARK(BM_SystemItemSignature)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The 2-s update of the tray when the figures did not change: the signature, nothing drawn.
void BM_SystemTrayUpdateUnchanged(benchmark::State& state)
{
    auto& system = shared();
    system.preferences->setStyle(SystemMenuStyle::graph);
    StatusItemTray tray(
        { .openSettings = {}, .openWindow = {}, .quit = {}, .dropdownPlaced = {}, .clock = system.clock });
    tray.add(*system.item);
    tray.update();
    const int drawn = tray.drawCount();
    for (auto _ : state)
        tray.update();
    state.counters["draws"] = tray.drawCount() - drawn;
    tray.tearDown();
}
BENCHMARK(BM_SystemTrayUpdateUnchanged)->Unit(benchmark::kMicrosecond);

StatusNotifierPanel* panel = nullptr;

// The 2-s update after the figures moved, as the panel gets it (see PanelUpdates). Between
// updates, untimed, a 5-s pass with a new machine load moves the figures. Argument: the style.
void BM_SystemTrayUpdateToPanel(benchmark::State& state)
{
    if (panel == nullptr) {
        state.SkipWithError("needs the xcb platform and a session bus");
        return;
    }
    auto& system = shared();
    system.preferences->setStyle(static_cast<SystemMenuStyle>(state.range(0)));
    StatusItemTray tray(
        { .openSettings = {}, .openWindow = {}, .quit = {}, .dropdownPlaced = {}, .clock = system.clock });
    const auto registered = panel->items().size();
    tray.add(*system.item);
    tray.update();
    PanelUpdates updates(*panel, tray, system.item->id(), registered);
    if (const auto failure = updates.failure(); !failure.isEmpty()) {
        state.SkipWithError(failure.toStdString().c_str());
        return;
    }
    std::uint64_t busy = 250;
    for (auto _ : state) {
        busy = 100 + (busy + 337) % 800; // 10–90 % busy, a different figure each pass
        system.machine->set(busy, { 0, 0 });
        system.pass();
        state.SetIterationTime(updates.update());
    }
    tray.tearDown();
    system.machine->set(250, { 0, 0 });
    updates.report(state);
}
BENCHMARK(BM_SystemTrayUpdateToPanel)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

void BM_SystemItemDraw(benchmark::State& state)
{
    auto& system = shared();
    system.preferences->setStyle(static_cast<SystemMenuStyle>(state.range(0)));
    const auto context = system.context();
    for (auto _ : state)
        benchmark::DoNotOptimize(system.item->render(context));
}
BENCHMARK(BM_SystemItemDraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// What a monitor change costs while the dropdown is open: its rebuild and one paint.
void BM_SystemDropdownRedraw(benchmark::State& state)
{
    auto& system = shared();
    SystemMenuPopover page(
        { .monitor = *system.monitor, .defaults = *system.defaults, .icons = system.icons, .clock = system.clock }, {});
    page.resize(page.sizeHint());
    page.grab(); // the icons are looked up and cached, the fonts loaded
    state.counters["rows"] = double(page.rows().size());
    for (auto _ : state) {
        page.refresh();
        page.resize(page.sizeHint());
        benchmark::DoNotOptimize(page.grab());
    }
}
BENCHMARK(BM_SystemDropdownRedraw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarksWithPanel(argc, argv, panel);
}
