#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>

#include <malloc.h>
#include <unistd.h>

#include <fmt/format.h>

#include "MeterCore/AppFiles.h"
#include "Platform/Linux/ProcessAccessProbe.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Platform/Qt/SingleInstance.h"
#include "Platform/Qt/StartupTermination.h"
#include "Platform/Qt/TerminationSignals.h"
#include "Platform/Qt/WakeLog.h"
#include "Tallyvane/App/AppDelegate.h"
#include "Tallyvane/App/AppIcon.h"
#include "Tallyvane/App/HeadlessModes.h"
#include "Tallyvane/App/PopupPaintLog.h"
#include "Tallyvane/App/StallWatchdog.h"
#include "Tallyvane/Charts/IconThemeFallback.h"
#include "Tallyvane/Kit/ReadableStyle.h"
#include "Tallyvane/Model/ContainerMigration.h"
#include "Tallyvane/Model/ProbeReport.h"
#include "Tallyvane/Model/RunMode.h"

using namespace tallyvane;

namespace {

void tell(const std::string& message)
{
    const auto line = fmt::format("tallyvane: {}\n", message);
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

std::optional<std::filesystem::path> dataFolder()
{
    try {
        return AppFiles::folder("");
    } catch (const std::exception& error) {
        tell(fmt::format("The data folder {} cannot be made: {}.", AppFiles::baseURL().string(), error.what()));
        return std::nullopt;
    }
}

// A later start only asks the running one for its window; it reads and writes none of its files,
// which the running instance owns (it would write its own state over them when it ends).
int handOver(int argc, char** argv, const SingleInstance& instance)
{
    const QCoreApplication application(argc, argv);
    // The desktop gave this start the right to take the focus; on Wayland only its token lets the
    // running instance raise its window.
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    if (instance.askFirstToShow(std::chrono::seconds(3), token ? token : ""))
        return 0;
    tell(fmt::format("Another instance holds {} but did not answer.", instance.lockFile().string()));
    return 1;
}

// The headless runs read and write the running instance's files, so they wait for it to end.
int busyInstance(const SingleInstance& instance)
{
    tell(fmt::format("Another instance holds {}; quit it first.", instance.lockFile().string()));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread exists. glibc gives each thread that allocates an arena of its own, up to
    // eight per core, and keeps each one's freed pages, so every arena holds free room of its own
    // that the others cannot use. The threads mostly wait on files, sockets and timers, and small
    // blocks come from each thread's own cache without the arena's lock, so one arena serves them
    // all.
    ::mallopt(M_ARENA_MAX, 1);
    // Blocks from 128 KiB up (file texts, encoded archives, process listings) are mapped for their
    // use and unmapped when freed, and at most 128 KiB free stays at a heap's end. These are glibc's
    // first values; left alone it raises both after the first large block is freed, up to 32 MiB,
    // and from then on such transient blocks come from the heap and their pages stay resident.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    // Before any thread exists, so SIGTERM and SIGINT wait for the event loop in every thread.
    TerminationSignals::block();
    // Until the event loop runs they end the program at once, also while the start is stuck.
    StartupTermination startup;
    const std::vector<std::string> arguments(argv, argv + argc);
    const RunMode mode = chooseRunMode(arguments);

    // The instance lock comes before every other file of the program.
    const auto data = dataFolder();
    if (!data)
        return 1;
    SingleInstance instance(*data, SingleInstance::standardSocketFolder(), tell);
    const auto claim = instance.claim();
    if (claim == SingleInstance::Claim::unavailable)
        return 1;
    if (claim == SingleInstance::Claim::later && mode == RunMode::interactive)
        return handOver(argc, argv, instance);

    // Only the lock's holder runs the migration; the running instance has run it already.
    std::optional<DefaultsStore> defaults;
    if (claim == SingleInstance::Claim::first) {
        defaults.emplace(DefaultsStore::standardFile());
        ContainerMigration::run(*defaults);
    }

    switch (mode) {
    case RunMode::probeProcessAccess:
        return ProbeReport::write(ProcessAccessProbe::run(), STDOUT_FILENO) ? 0 : 1;
    case RunMode::qualifyModelAnalysis:
        if (!defaults)
            return busyInstance(instance);
        return HeadlessModes::qualifyModelAnalysis(argc, argv, *defaults);
    case RunMode::weatherKitQualification:
        return HeadlessModes::weatherKitQualification(argc, argv);
    case RunMode::interactive:
        break;
    }

    // No shared GL context here: the Gemini sign-in window's browser engine runs in a process of
    // its own, which asks for one; here it would load the GL driver and its threads for nothing.
    // Its deliveries name the stalls of a measurement run; without one it only passes events on.
    WatchedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallyvane"));
    // The desktop entry names the windows, the task bar's button and the notices.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(AppIcon::kDesktopName));
    QApplication::setWindowIcon(AppIcon::icon());
    IconThemeFallback::install();
    QApplication::setQuitOnLastWindowClosed(false);
    // Checked segments and unchecked boxes that read in a dark palette as in a light one.
    QApplication::setStyle(new ReadableStyle);
    instance.listen();
    WakeLog::installFromEnvironment();

    // Measurement runs only: none unless TALLYVANE_STALL_LOG or TALLYVANE_POPUP_LOG names a file.
    const auto stalls = StallWatchdog::fromEnvironment();
    const auto popups = PopupPaintLog::fromEnvironment();
    application.setPopupLog(popups.get());
    // The launch runs before the event loop, outside any event: its stretches are named after it.
    std::optional<StallWatchdog::Delivery> launching;
    if (stalls)
        launching.emplace(*stalls, "the launch, before the event loop");
    AppDelegate delegate(*defaults, instance); // the interactive mode gets here only as the first instance
    delegate.launch();
    launching.reset();
    startup.release();
    QApplication::exec();
    delegate.terminate();
    application.setPopupLog(nullptr);
    return 0;
}
