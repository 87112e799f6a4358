// Shows the Wi-Fi link page and the monitoring pane on a real display, for the desktop test: the
// system monitor reads the folders under <root> in place of /sys and /proc (a wireless interface
// in sys/class/net and its line in proc/net/wireless) and keeps its gauge archive in <root>/cache.
// Prints "ready" once a link was read, "chart <x> <y>" (the signal chart's centre in its window) and
// "no link" once the link is gone again.
//
//   system-analysis-preview <root>
#include <QApplication>
#include <QScrollArea>

#include <cstdio>
#include <filesystem>

#include "MeterCore/Clock.h"
#include "Platform/Linux/LinuxMachineSource.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Kit/preview/PreviewWindow.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/System/Analysis/GaugeHistory.h"
#include "Tallyvane/System/Analysis/WiFiAnalysisView.h"
#include "Tallyvane/System/SystemMonitor.h"
#include "Tallyvane/System/Widgets/SystemMonitoringSettings.h"

using namespace tallyvane;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: system-analysis-preview <root>\n", stderr);
        return 2;
    }
    PreviewWindow::useProgramLook(application);
    const std::filesystem::path root = argv[1];
    DefaultsStore defaults(root / "config" / "defaults.json");
    AppEvents events;
    RuntimeJournal journal(std::nullopt, Clock::system(), SystemLog {});
    AppModel model(AppModelServices { .defaults = defaults, .journal = journal, .events = events });
    LoopWorkers workers;
    SystemMonitor monitor(SystemMonitor::Services { .defaults = defaults,
        .clock = LoopClock::system(),
        .workers = workers,
        .cacheFolder = root / "cache",
        .machine = std::make_shared<LinuxMachineSource>(LinuxMachineSource::Paths {
            .proc = root / "proc", .sys = root / "sys", .diskLabels = root / "labels", .home = {} }) });

    const Date now = Clock::system().now();
    QScrollArea wifiWindow;
    wifiWindow.setWindowTitle(QStringLiteral("Wi-Fi link"));
    wifiWindow.setWidgetResizable(true);
    auto* page = new WiFiAnalysisView(monitor, now - Seconds(4 * 3600), now + Seconds(3600));
    page->setContentsMargins(16, 16, 16, 16);
    wifiWindow.setWidget(page);
    wifiWindow.resize(700, 760);
    wifiWindow.show();

    SystemMonitoringSettings pane(model, monitor);
    pane.setWindowTitle(QStringLiteral("System monitoring"));
    pane.resize(560, 360);
    pane.show();

    bool linked = false;
    QObject::connect(&monitor, &SystemMonitor::changed, &application, [&] {
        const bool link = monitor.latest().contains("wifi.rssi");
        if (link && !linked) {
            ChartView* chart = page->signalHistory()->chart();
            const QPoint centre = chart->mapTo(chart->window(), chart->plotRect().center().toPoint());
            std::printf("ready\nchart %d %d\n", centre.x(), centre.y());
        } else if (!link && linked) {
            std::printf("no link\n");
        }
        std::fflush(stdout);
        linked = link;
    });
    monitor.start(model.state().settings.bandwidth.collect);
    const int status = application.exec();
    monitor.stop();
    monitor.flushWrites();
    return status;
}
