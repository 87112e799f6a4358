// Shows the bandwidth dashboard on a real display for the desktop test, over a central model and
// bandwidth store in the private home ($XDG_DATA_HOME) fed by fakes: an hour of stored traffic with
// a gap, a moving interface counter every second, four applications, two connections and three
// speed tests. Nothing leaves the machine: the store's client only knows a closed loopback port.
// The window follows the resize grip's drags. Prints "ready <x> <y>" (the grip's centre on the
// screen, then the Details button's) once the first live reading is shown, after "stored <n> of <m>"
// (the readings of the stored hour the store holds, of those written), and "size <w> <h> <x> <y>"
// after each resize (with the Details button's centre).
//
//   bandwidth-dashboard-preview
#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "BandwidthCore/ConnectivityCheck.h"
#include "BandwidthCore/InterfaceCounterSource.h"
#include "BandwidthCore/NetworkIdentity.h"
#include "BandwidthCore/TrafficHistory.h"
#include "MeterCore/AppFiles.h"
#include "MeterCore/Clock.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Dashboard/BandwidthPopoverView.h"
#include "Tallyvane/Kit/BandwidthDashboardResizeHandle.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/preview/PreviewWindow.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/RuntimeJournal.h"

using namespace tallyvane;

namespace {

class PreviewCounters final : public InterfaceCounterSource {
public:
    std::optional<std::vector<InterfaceCounters>> read() const override
    {
        return std::vector<InterfaceCounters> { { "eth0", true, false, true, received, sent } };
    }
    mutable std::uint64_t received = 0;
    mutable std::uint64_t sent = 0;
};

// An hour of readings every 3 s up to a minute ago, without the ten minutes before the last half hour;
// returns how many. The rates stay above 0: the program sets aside a file with a negative one.
std::size_t storeHistory(const std::filesystem::path& cache, Date now)
{
    TrafficHistory history;
    for (double age = 3'600; age > 60; age -= 3) {
        if (age > 1'800 && age < 2'400)
            continue;
        const double down = 1'000'000 + 600'000 * std::sin(age / 170) + 300'000 * std::sin(age / 23);
        const double up = 160'000 + 90'000 * std::sin(age / 97);
        history.append({ now - Seconds(age), down, up, down * 3, up * 3 });
    }
    AppFiles::write(history, cache / "traffic.json");
    return history.samples().size();
}

void storeSpeedTests(const std::filesystem::path& cache, Date now)
{
    std::vector<SpeedTestResult> tests;
    const double figures[][4] = { { 93.44, 12, 18.2, 2.1 }, { 120.5, 14.8, 16.9, 1.4 }, { 88.1, 11.2, 21.7, 3.3 } };
    int index = 0;
    for (const auto& figure : figures) {
        SpeedTestResult result;
        result.id = "6F1C2A3B-4D5E-4F60-8A71-92B3C4D5E6F" + std::to_string(index);
        result.timestamp = now - Seconds(3'600.0 * 5 * ++index);
        result.downloadMbps = figure[0];
        result.uploadMbps = figure[1];
        result.latencyMs = figure[2];
        result.jitterMs = figure[3];
        result.serverName = "preview";
        result.isp = "preview";
        tests.push_back(result);
    }
    AppFiles::write(tests, cache / BandwidthModel::kSpeedTestsFile);
}

std::vector<ProcessTraffic> appRows(double phase)
{
    const std::pair<const char*, double> rates[] = { { "firefox-esr", 640'000 }, { "thunderbird", 52'000 },
        { "a-rather-long-application-name-that-needs-shortening-in-the-middle", 18'000 }, { "ssh", 3'100 } };
    std::vector<ProcessTraffic> rows;
    std::int64_t pid = 2'000;
    for (const auto& [name, rate] : rates) {
        ProcessTraffic row { name, pid++ };
        row.download = rate * (1.2 + std::sin(phase + double(pid)));
        row.upload = rate / 5;
        row.receivedInInterval = std::uint64_t(row.download);
        row.sentInInterval = std::uint64_t(row.upload);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    PreviewWindow::useProgramLook(application);
    const Date now = Clock::system().now();
    const auto cache = AppFiles::folder("cache");
    const std::size_t written = storeHistory(cache, now);
    storeSpeedTests(cache, now);

    DefaultsStore defaults(AppFiles::folder("preview") / "defaults.json");
    defaults.set("groupApps", { false });
    AppEvents events;
    RuntimeJournal journal(std::nullopt, Clock::system(), SystemLog {});
    auto counters = std::make_shared<PreviewCounters>();
    AppModel model(
        AppModelServices { .defaults = defaults, .journal = journal, .events = events, .interfaceCounters = counters });

    BoundedHTTP::Options closed;
    closed.connectTo
        = { { ConnectivityCheck::kHost, "127.0.0.1:9" }, { NetworkIdentity::kGeolocationHost, "127.0.0.1:9" } };
    BandwidthModel store(model,
        BandwidthModelServices { .readConnections
            =
                [] {
                    return std::vector<NetworkIdentity::Connection> { { "wlan0", "Wi-Fi", "Harbour Café",
                                                                          "192.168.1.20", "70% (-65 dBm)", "wifi" },
                        { "eth0", "Ethernet", "Ethernet", "10.0.0.5", "N/A", "network" } };
                },
            .http = std::make_shared<BoundedHTTP>(ConnectivityCheck::options(closed)) });
    store.finishLoading();
    store.setNetworkConnections(store.readConnections());
    store.setInternetAvailable(true);

    QWidget window;
    auto* layout = PreviewWindow::column(window, QStringLiteral("Bandwidth dashboard"), 0);
    auto* view = new BandwidthPopoverView(
        store, [] { std::puts("settings"); }, PreviewWindow::followsDrags(window), {}, &window);
    layout->addWidget(view);
    PreviewWindow::show(window, { 440, 860 });

    const auto centre = [](const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); };
    QTimer tick;
    double phase = 0;
    bool announced = false;
    QObject::connect(&tick, &QTimer::timeout, &application, [&] {
        phase += 0.4;
        counters->received += std::uint64_t(1'400'000 + 500'000 * std::sin(phase));
        counters->sent += std::uint64_t(220'000 + 60'000 * std::sin(phase / 2));
        model.trafficPass();
        store.updateApps(appRows(phase));
        store.setInternetAvailable(true);
        if (!announced && store.latestSampleDate() && view->isVisible()) {
            announced = true;
            const QPoint grip = centre(view->resizeHandle());
            const QPoint details = centre(view->detailsButton());
            const auto points = store.ratePoints();
            const auto stored = std::ranges::count_if(points, [&](const auto& point) { return point.timestamp < now; });
            std::printf("stored %td of %zu\n", stored, written);
            std::printf("ready %d %d %d %d\n", grip.x(), grip.y(), details.x(), details.y());
        }
        std::fflush(stdout);
    });
    tick.start(1000);
    QTimer report;
    QSize reported;
    QObject::connect(&report, &QTimer::timeout, &application, [&, centre] {
        if (window.size() != reported) {
            reported = window.size();
            const QPoint details = centre(view->detailsButton());
            std::printf("size %d %d %d %d\n", reported.width(), reported.height(), details.x(), details.y());
            std::fflush(stdout);
        }
    });
    report.start(200);
    return application.exec();
}
