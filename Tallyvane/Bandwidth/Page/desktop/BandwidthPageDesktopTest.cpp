// The bandwidth page, the app detail window and the bandwidth dropdown on a real X server, after and
// during real traffic: curl and a Python client download from a Python HTTP server across a veth
// pair between two network namespaces of the test's own, the client namespace's only way out. The
// program's own readers count it (socket diagnostics per process, the interface counters and the
// routes of the namespace; sysfs, which shows the machine's namespace, is stood in for by a folder
// with the link's flags), then every view is drawn and captured from the screen into the artefact
// folder.

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <ranges>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "BandwidthCore/NetworkIdentity.h"
#include "Platform/Linux/InterfaceCounterReader.h"
#include "Platform/Linux/NetworkInterfaceReader.h"
#include "Platform/Linux/ProcNetDev.h"
#include "Platform/Linux/SocketTrafficSource.h"
#include "Platform/Linux/tests/NetworkNamespaces.h"
#include "Tallyvane/Bandwidth/Page/AppDetailView.h"
#include "Tallyvane/Bandwidth/Page/AppTrafficSection.h"
#include "Tallyvane/Bandwidth/Page/NetworkPage.h"
#include "Tallyvane/Bandwidth/Page/tests/PageFixture.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthAppDirectory.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuPopover.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/MainThread.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/System/SystemMonitor.h"

using namespace tallyvane;
using namespace std::chrono_literals;

namespace {

constexpr int kPort = 8080; // inside the server namespace, which has nothing else

// The link's received bytes as the kernel's table gives them, in this thread's namespace (or the
// main thread's, which the program's reader here reads from any thread: /proc/self/net/dev).
std::uint64_t kernelReceived(const char* path = "/proc/thread-self/net/dev")
{
    std::ifstream table(path);
    const std::string text((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
    for (const auto& entry : ProcNetDev::parse(text))
        if (entry.name == "tvc")
            return entry.received;
    return 0;
}

// The texts of the labels of that name (of every label without one).
QStringList labelTexts(const QWidget& root, const char* name)
{
    QStringList texts;
    for (const auto* label :
        name ? root.findChildren<QLabel*>(QString::fromLatin1(name)) : root.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// The program's interface counters with each of its reads of the link's received bytes noted, between
// two reads of the kernel's table: a reading is the difference of two such reads, which may differ
// from the kernel's count at any later instant by whatever arrived since.
class NotedCounters final : public InterfaceCounterSource {
public:
    struct Read {
        std::chrono::steady_clock::time_point at;
        std::uint64_t before; // the kernel's counter just before the read
        std::uint64_t received; // what the read gave
        std::uint64_t after; // the kernel's counter just after
    };
    explicit NotedCounters(std::shared_ptr<const InterfaceCounterSource> source)
        : m_source(std::move(source))
    {
    }
    std::optional<std::vector<InterfaceCounters>> read() const override
    {
        const auto before = kernelReceived("/proc/self/net/dev");
        auto list = m_source->read();
        const auto after = kernelReceived("/proc/self/net/dev");
        const auto link = list ? std::ranges::find(*list, std::string("tvc"), &InterfaceCounters::name)
                               : std::vector<InterfaceCounters>::iterator {};
        if (list && link != list->end()) {
            const std::lock_guard lock(m_mutex);
            m_reads.push_back({ std::chrono::steady_clock::now(), before, link->received, after });
        }
        return list;
    }
    std::vector<Read> reads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_reads;
    }

private:
    std::shared_ptr<const InterfaceCounterSource> m_source;
    mutable std::mutex m_mutex;
    mutable std::vector<Read> m_reads;
};

// Answers GET /<bytes> with that many bytes, 64 KiB every 20 ms: a client's socket then lives for
// many readings, however fast the client reads (curl's own rate limit lets it read in bursts).
constexpr const char* kServer = R"(
import http.server, sys, time
class Bytes(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        size = int(self.path.strip('/') or 0)
        self.send_response(200)
        self.send_header('Content-Length', str(size))
        self.end_headers()
        chunk = b'x' * 65536
        while size > 0:
            self.wfile.write(chunk[:min(size, 65536)])
            size -= 65536
            time.sleep(0.02)
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer((sys.argv[1], int(sys.argv[2])), Bytes).serve_forever()
)";

// Reads slowly, so the download spans several readings.
constexpr const char* kPythonClient = "import sys, time, urllib.request\nanswer = urllib.request.urlopen(sys.argv[1])\n"
                                      "while answer.read(65536):\n    time.sleep(0.02)\n";

class BandwidthPageOnADesktop : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
        std::string whyNot;
        m_namespaces = NetworkNamespaces::create(whyNot);
        if (!m_namespaces)
            GTEST_SKIP() << whyNot;
        const char* folder = std::getenv("TALLYVANE_ARTEFACTS");
        m_artefacts = folder ? std::filesystem::path(folder) : root() / "shots";
        std::filesystem::create_directories(m_artefacts);

        // The link's end in the client namespace as its sysfs folder shows it: up, an Ethernet link
        // type, no device behind it.
        const auto link = root() / "sys" / "tvc";
        std::filesystem::create_directories(link);
        std::ofstream(link / "flags") << "0x1003\n";
        std::ofstream(link / "type") << "1\n";
        m_namespaces->routeClientOut();

        m_server.start("ip",
            { "netns", "exec", QString::fromStdString(m_namespaces->server()), "/usr/bin/python3", "-c", kServer,
                NetworkNamespaces::kServerAddress, QString::number(kPort) });
        m_inside = std::make_unique<NetworkNamespaces::Inside>(m_namespaces->client());
        ASSERT_TRUE(serverAnswers()) << "the HTTP server in the server namespace did not start";

        m_interfaceCounters = std::make_shared<InterfaceCounterReader>("/proc/self/net/dev", root() / "sys");
        m_processTraffic = std::make_shared<SocketTrafficSource>();
        m_storeServices.readConnections = [this] {
            const auto interfaces
                = NetworkInterfaceReader(root() / "sys").read().value_or(std::vector<NetworkInterface> {});
            return NetworkIdentity::connections(interfaces, NetworkIdentity::wifiInfo(std::nullopt));
        };
        m_defaults->set("bandwidth.responseHistory", { true });
        m_system = std::make_unique<SystemMonitor>(SystemMonitor::Services {
            .defaults = *m_defaults, .clock = m_clock, .workers = m_workers, .cacheFolder = cache() });
        m_storeServices.recordInternetCheck
            = [this](bool success, double milliseconds) { m_system->recordInternetCheck(success, milliseconds); };
    }
    void TearDown() override
    {
        for (auto* client : m_clients)
            client->waitForFinished(30'000);
        qDeleteAll(m_clients);
        m_view.reset();
        m_store.reset();
        m_system.reset();
        m_inside.reset();
        m_server.kill();
        m_server.waitForFinished();
        m_namespaces.reset();
        PageTest::TearDown();
    }
    bool serverAnswers()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address = NetworkNamespaces::serverAddress(kPort);
            const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            ::close(fd);
            if (up)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // A client process in the client namespace (it inherits the namespace of this thread).
    void download(const QString& program, QStringList arguments)
    {
        auto* client = new QProcess;
        client->start(program, arguments);
        m_clients.push_back(client);
    }
    QString url(int bytes) const
    {
        return QStringLiteral("http://%1:%2/%3").arg(NetworkNamespaces::kServerAddress).arg(kPort).arg(bytes);
    }
    // One reading of both readers; the store's clock moves 9 s a pass (the interface sampler takes
    // gaps under 15 s, the rate chart joins readings under 10 s apart), so a few seconds of
    // traffic fill several minute buckets.
    void pass()
    {
        std::this_thread::sleep_for(100ms);
        m_clock.advance(Seconds(9));
        model().trafficPass();
        store().updateApps(model().trafficSampler()->sample());
        QCoreApplication::processEvents();
    }
    void settle(int milliseconds = 300)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The window as the screen shows it, saved and judged: a drawn page has many colours. A loaded
    // machine may take seconds to map and paint it, so the screen is read until it shows one.
    void shoot(QWidget& window, const std::string& name)
    {
        window.raise();
        window.activateWindow();
        QImage shot;
        std::set<QRgb> colours;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            settle();
            shot = window.screen()->grabWindow(0).toImage().copy(window.frameGeometry());
            colours.clear();
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2)
                    colours.insert(shot.pixel(x, y));
        } while (colours.size() <= 40u && std::chrono::steady_clock::now() < deadline);
        ASSERT_TRUE(shot.save(QString::fromStdString((m_artefacts / (name + ".png")).string())));
        EXPECT_GT(colours.size(), 40u) << name << " looks empty";
    }
    template <class T> T* pageChild(const char* name) { return view().findChild<T*>(QString::fromLatin1(name)); }
    bool clientsRunning() const
    {
        return std::any_of(m_clients.begin(), m_clients.end(),
            [](const QProcess* client) { return client->state() != QProcess::NotRunning; });
    }

    std::unique_ptr<NetworkNamespaces> m_namespaces;
    std::unique_ptr<NetworkNamespaces::Inside> m_inside;
    std::filesystem::path m_artefacts;
    QProcess m_server;
    std::vector<QProcess*> m_clients;
    LoopWorkers m_workers;
    std::unique_ptr<SystemMonitor> m_system;
};

TEST_F(BandwidthPageOnADesktop, EveryPageAndTheDetailWindowAfterRealTraffic)
{
    auto settings = model().state().settings;
    settings.bandwidth.collect = true;
    settings.perAppBandwidth = true;
    model().setSettings(settings);
    pass(); // the readers' baselines
    const std::uint64_t kernelAtBase = kernelReceived();
    pass();
    download("curl", { "-s", "-o", "/dev/null", url(6'000'000) });
    download("/usr/bin/python3", { "-c", kPythonClient, url(3'000'000) });
    // Sampled while the clients run, however slowly a loaded machine starts them (30 s at most).
    for (int i = 0; i < 36 || (clientsRunning() && i < 300); ++i)
        pass();
    for (auto* client : m_clients) {
        client->waitForFinished(30'000);
        EXPECT_EQ(client->state(), QProcess::NotRunning);
        EXPECT_EQ(client->exitCode(), 0) << client->program().toStdString();
    }
    pass();

    // A real connectivity check each time: its host leads to a closed loopback port, so it fails.
    for (int i = 0; i < 3; ++i) {
        store().refresh();
        for (int wait = 0; wait < 100 && m_system->internetChecks().size() <= std::size_t(i); ++wait)
            settle(50);
        m_clock.advance(Seconds(60));
    }

    m_view = std::make_unique<BandwidthAnalysisView>(BandwidthAnalysisView::Services { .model = model(),
        .store = store(),
        .defaults = *m_defaults,
        .system = m_system.get(),
        .events = &m_events,
        .clock = { m_clock, berlin(), ClockText::HourCycle::twentyFourHour } });
    m_view->setWindowTitle("Bandwidth");
    m_view->resize(1100, 760);
    m_view->move(0, 0);
    m_view->show();
    settle(600);

    auto* table = view().appSection()->table();
    std::set<std::string> names;
    for (int r = 0; r < table->rowCount(); ++r)
        names.insert(table->item(r, 0)->text().toStdString());
    std::string shown;
    for (const auto& name : names)
        shown += " [" + name + "]";
    EXPECT_TRUE(names.contains("curl")) << "curl's download was not attributed; the table shows" << shown;
    // Named by its executable's whole name: /usr/bin/python3 links to a versioned interpreter.
    const auto python = std::filesystem::canonical("/usr/bin/python3").filename().string();
    EXPECT_TRUE(names.contains(python)) << "the Python client's download was not attributed to " << python;
    EXPECT_FALSE(store().archive().buckets().empty()) << "the link's counters were not read";
    // What the volume chart and the page's totals sum, against the kernel's counter of the link.
    const double kernel = double(kernelReceived() - kernelAtBase);
    const double archived = store().archive().bytesInRange(Date(), m_clock.now() + Seconds(60)).first;
    std::printf("received: archive %.0f bytes, /proc/net/dev tvc %.0f bytes\n", archived, kernel);
    EXPECT_NEAR(archived, kernel, kernel * 0.01);
    shoot(view(), "bandwidth-traffic-today");

    view().rangePicker()->button("recent")->click();
    settle();
    shoot(view(), "bandwidth-traffic-recent");
    view().rangePicker()->button("today")->click();

    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text() == "curl")
            table->selectRow(r);
    settle();
    ASSERT_NE(view().appSection()->inspectionPanel(), nullptr);
    view().ensureWidgetVisible(view().appSection()->inspectionPanel());
    shoot(view(), "bandwidth-traffic-selected-app");

    view().pagePicker()->button("network")->click();
    settle();
    auto* network = view().findChild<NetworkPage*>();
    ASSERT_NE(network, nullptr);
    network->detailPicker()->button("events")->click();
    settle();
    auto* events = pageChild<QTableWidget>("eventsTable");
    ASSERT_NE(events, nullptr);
    EXPECT_GE(events->rowCount(), 2); // the interface and the failed check
    shoot(view(), "bandwidth-network-events");
    view().findChild<NetworkPage*>()->detailPicker()->button("internet")->click();
    settle();
    shoot(view(), "bandwidth-network-internet");
    view().findChild<NetworkPage*>()->detailPicker()->button("wifi")->click();
    settle();
    shoot(view(), "bandwidth-network-wifi");

    view().pagePicker()->button("speed")->click();
    settle();
    shoot(view(), "bandwidth-speed");

    view().pagePicker()->button("traffic")->click();
    settle();
    for (int r = 0; r < view().appSection()->table()->rowCount(); ++r)
        if (view().appSection()->table()->item(r, 0)->text() == "curl")
            view().appSection()->table()->selectRow(r);
    settle();
    auto* inspect = view().appSection()->inspectionPanel()->findChild<QPushButton*>();
    ASSERT_NE(inspect, nullptr);
    inspect->click();
    settle(600);
    auto* detail = AppDetailWindow::existing(store());
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(detail->windowTitle().toStdString(), "curl Details");
    shoot(*detail, "bandwidth-app-detail");
}

// A day of stored minutes: the volume chart stands on zero and draws pairs of bars that read as
// bars, as its caption says. (A stored count below zero makes the store set the whole file aside,
// so the clamp at zero is the content builder's test.)
TEST_F(BandwidthPageOnADesktop, AFullDayOfVolumeReadsAsBarsFromZero)
{
    const Date now = m_clock.now();
    const double lastMinute = std::floor(unixSeconds(now) / 60) * 60;
    std::vector<TrafficBucket> minutes;
    for (int minute = 20 * 60; minute > 0; --minute) {
        const double wave = 1 + std::sin(minute / 90.0);
        minutes.push_back({ dateFromUnixSeconds(lastMinute - 60.0 * minute), 60, 4e6 * wave, 1e6 * wave, 60 });
    }
    seed({}, TrafficArchive(minutes, dateFromUnixSeconds(lastMinute)));
    view().resize(1100, 760);
    view().move(0, 0);
    view().show();
    view().rangePicker()->button("today")->click();
    settle(600);
    ASSERT_GT(store().last24HourTotals().downloaded, 0) << "the stored day did not reach the page";
    EXPECT_TRUE(labelTexts(view(), nullptr)
                    .contains("Left bar: download \u00b7 right bar: upload. Gaps are not zero usage."))
        << "no caption says what the volume chart draws";
    shoot(view(), "bandwidth-volume-day");
}

// On the real clocks, with a 1-s sampling interval and the shared 2-s tick, during a download: while
// a view holds the live rates each reading reaches the main thread as soon as it is read, a second
// after the one before; without one, two readings arrive at each turn of the tick. Each reading is
// the change of the link's counter between the sampler's reads, which are the kernel's counter.
TEST_F(BandwidthPageOnADesktop, OnTheRealClocksEachShownReadingArrivesAtItsOwnSecond)
{
    m_defaults->set("samplingIntervalSeconds", { 1.0 });
    const auto counters = std::make_shared<NotedCounters>(m_interfaceCounters);
    RuntimeJournal journal(cache(), Clock::system(), SystemLog {});
    AppEvents events;
    AppModel live(AppModelServices { .defaults = *m_defaults,
        .journal = journal,
        .events = events,
        .interfaceCounters = counters,
        .processTraffic = m_processTraffic,
        .autostart = AutostartEntry(root() / "autostart.desktop", "/usr/bin/tallyvane") });
    auto settings = live.state().settings;
    settings.bandwidth.collect = true;
    live.setSettings(settings);

    struct Arrival {
        std::chrono::steady_clock::time_point at;
        double bytes; // the reading's received bytes
    };
    std::vector<Arrival> arrivals;
    const auto connection = QObject::connect(&live, &AppModel::changed, [&](AppModelField field) {
        if (field == AppModelField::traffic && live.state().traffic)
            arrivals.push_back({ std::chrono::steady_clock::now(), live.state().traffic->downloadedBytes });
    });
    MainThread::SharedTick tick(Seconds(2));
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    QObject::connect(&turns, &QTimer::timeout, [&tick] { tick.turn(); });
    turns.start(2'000);
    live.start();
    download("curl", { "-s", "-o", "/dev/null", url(120'000'000) });

    const auto run = [&](double seconds) {
        arrivals.clear();
        settle(int(seconds * 1'000));
        return arrivals;
    };
    auto watch = live.watchLiveRates();
    settle(1'500); // the base and the first reading
    const auto shown = run(8);
    watch.reset();
    settle(2'100); // a reading on its way when the watch ended arrives at once
    const auto unwatched = run(8);
    QObject::disconnect(connection);
    live.stop("test");
    EXPECT_TRUE(clientsRunning()) << "the download ended during the run";
    for (auto* client : m_clients)
        client->kill(); // the rest of the download proves nothing

    // The readings are the differences of consecutive reads, in order: a run of arrivals is a run
    // of reads, found by its bytes (no two seconds of the download move the same count).
    const auto reads = counters->reads();
    const auto change = [&reads](std::size_t read) { return double(reads[read].received - reads[read - 1].received); };
    const auto firstRead = [&](const std::vector<Arrival>& list) -> std::optional<std::size_t> {
        for (std::size_t first = 1; !list.empty() && first + list.size() <= reads.size(); ++first)
            if (std::ranges::all_of(std::views::iota(std::size_t(0), list.size()),
                    [&](std::size_t i) { return list[i].bytes == change(first + i); }))
                return first;
        return std::nullopt;
    };
    const auto seconds = [&reads](std::chrono::steady_clock::time_point at) {
        return std::chrono::duration<double>(at - reads.front().at).count();
    };
    const auto print = [&](const char* title, const std::vector<Arrival>& list, std::optional<std::size_t> first) {
        std::printf("%s\n  arrival (s)  its read (s)  reading (bytes)  the sampler's reads' change  the kernel's "
                    "change between them (bytes)\n",
            title);
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!first) {
                std::printf("  %10.3f  %12s  %15.0f\n", seconds(list[i].at), "?", list[i].bytes);
                continue;
            }
            const auto& read = reads[*first + i];
            const auto& before = reads[*first + i - 1];
            std::printf("  %10.3f  %12.3f  %15.0f  %15.0f  %llu to %llu\n", seconds(list[i].at), seconds(read.at),
                list[i].bytes, change(*first + i), static_cast<unsigned long long>(read.before - before.after),
                static_cast<unsigned long long>(read.after - before.before));
        }
    };
    ASSERT_FALSE(reads.empty()) << "the sampler never read the link";
    const auto shownFrom = firstRead(shown);
    const auto unwatchedFrom = firstRead(unwatched);
    print("a view shows the rates:", shown, shownFrom);
    print("no view shows them:", unwatched, unwatchedFrom);

    // Each read is the kernel's counter at its instant.
    for (std::size_t i = 0; i < reads.size(); ++i) {
        EXPECT_GE(reads[i].received, reads[i].before) << "read " << i;
        EXPECT_LE(reads[i].received, reads[i].after) << "read " << i;
    }
    ASSERT_GE(shown.size(), 7u);
    ASSERT_TRUE(shownFrom) << "the shown readings are not the changes between the sampler's reads";
    // The reads keep to the sampling thread's grid of whole seconds: the i-th comes i seconds after
    // the first, later by whatever a loaded machine or the thread's other jobs kept it waiting, but
    // never by a whole second more than any other.
    std::vector<double> lateness;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto& read = reads[*shownFrom + i];
        lateness.push_back(seconds(read.at) - seconds(reads[*shownFrom].at) - double(i));
        // Posted at once, it waits only for the main thread's next turn; held for the tick it would
        // wait a second on average.
        EXPECT_LT(std::chrono::duration<double>(shown[i].at - read.at).count(), 0.5) << "arrival " << i;
    }
    EXPECT_LT(std::ranges::max(lateness) - std::ranges::min(lateness), 1.0) << "the reads left the 1-s grid";
    EXPECT_TRUE(unwatchedFrom) << "a reading held for the tick was lost or changed";
    std::size_t pairs = 0;
    for (std::size_t i = 1; i < unwatched.size(); ++i)
        pairs += unwatched[i].at - unwatched[i - 1].at < 100ms ? 1 : 0;
    EXPECT_GE(pairs, 3u) << "without a view, the readings wait for the tick two at a time";
}

// A machine whose only way out is a veth (a container's), its internet check failing: while curl
// downloads, the dropdown names the link, shows the rate and never says "Offline".
TEST_F(BandwidthPageOnADesktop, TheDropdownOverAVethOnlyMachineWhileDownloading)
{
    auto settings = model().state().settings;
    settings.bandwidth.collect = true;
    settings.perAppBandwidth = true;
    model().setSettings(settings);
    store().refresh(); // lists the connections and runs a check, which fails here
    for (int wait = 0; wait < 100 && m_system->internetChecks().empty(); ++wait)
        settle(50);
    ASSERT_EQ(store().internetAvailable(), std::optional<bool>(false));

    // Real seconds on the store's clock, so the rates are the link's; the kernel's counter is read
    // right after each reading, so both cover the same stretch.
    std::uint64_t counted = 0;
    std::uint64_t kernelAtPass = 0;
    const auto second = [&] {
        std::this_thread::sleep_for(1s);
        m_clock.advance(Seconds(1));
        model().trafficPass();
        kernelAtPass = kernelReceived();
        if (const auto& sample = model().state().traffic)
            counted += std::uint64_t(sample->downloadedBytes);
        store().updateApps(model().trafficSampler()->sample());
        QCoreApplication::processEvents();
    };
    second(); // the sampler's base: the day's total counts from here
    const std::uint64_t kernelAtBase = kernelAtPass;
    second();
    const std::uint64_t kernelBefore = kernelAtPass;
    counted = 0;
    download("curl", { "-s", "-o", "/dev/null", url(40'000'000) });
    for (int i = 0; i < 4; ++i)
        second();
    ASSERT_TRUE(clientsRunning()) << "the download ended before the dropdown was drawn";

    const BandwidthAppDirectory applications([] { return std::vector<DesktopApplication> {}; });
    BandwidthMenuPopover dropdown(BandwidthMenuPopover::Services { .bandwidth = store(),
                                      .defaults = *m_defaults,
                                      .applications = applications,
                                      .system = m_system.get(),
                                      .clock = m_clock,
                                      .calendar = berlin(),
                                      .cycle = ClockText::HourCycle::twentyFourHour },
        {});
    dropdown.setWindowTitle("Bandwidth dropdown");
    dropdown.resize(dropdown.sizeHint());
    dropdown.move(0, 0);
    dropdown.show();
    second();
    const std::uint64_t kernel = kernelAtPass - kernelBefore;
    std::printf("during the download: samples %llu bytes, /proc/net/dev tvc received %llu bytes; shown %s %s\n",
        static_cast<unsigned long long>(counted), static_cast<unsigned long long>(kernel),
        labelTexts(dropdown, "downloadRate").join(' ').toStdString().c_str(),
        labelTexts(dropdown, "rateUnit").join(' ').toStdString().c_str());
    // What arrives between a reading and the kernel's read beside it is all that may differ.
    EXPECT_NEAR(double(counted), double(kernel), double(kernel) * 0.01) << "the samples add up to the kernel's counter";
    EXPECT_GT(store().currentDownloadRate(), 100'000);
    // The dropdown's total of the day, read from the stored minutes, against the kernel's counter.
    const std::uint64_t kernelDay = kernelAtPass - kernelAtBase;
    std::printf("received in 24 h: dropdown %s (%lld bytes), /proc/net/dev tvc %llu bytes\n",
        labelTexts(dropdown, "downloadTotal").join(' ').toStdString().c_str(),
        static_cast<long long>(store().last24HourTotals().downloaded), static_cast<unsigned long long>(kernelDay));
    EXPECT_NEAR(double(store().last24HourTotals().downloaded), double(kernelDay), double(kernelDay) * 0.01);
    EXPECT_EQ(labelTexts(dropdown, "connectionLabel"), QStringList { "tvc" });
    const auto chips = labelTexts(dropdown, "statusChip");
    // The namespace's way out leads nowhere: the failed internet check reads "Offline", whatever
    // the download across the link.
    EXPECT_TRUE(chips.contains("Offline")) << chips.join(", ").toStdString();
    shoot(dropdown, "bandwidth-dropdown-veth-downloading");
}

} // namespace
