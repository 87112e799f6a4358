#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/FileDescriptor.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "WeatherCore/WeatherClient.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/TestData.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;

using WeatherFetchLoopback = TemporaryHome;

// One whole fetch over real libcurl and TLS: a loopback server answers for every configured
// service host with the real samples, and the client keeps its files in a private home.
TEST_F(WeatherFetchLoopback, WholeWalkThroughBoundedHTTP)
{
    const WeatherServiceConfiguration services;
    const std::vector<std::string> hosts { services.metNorwayHost, services.brightSkyHost, services.dwdOpenDataHost,
        services.openMeteoHost, services.nwsHost, services.aviationWeatherHost };
    LoopbackHttpsServer server(hosts);
    const auto serve = [&](const std::string& pattern, const std::string& file, const char* type) {
        server.get(pattern, [body = testData(file), type](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, type);
        });
    };
    serve("/weatherapi/locationforecast/2.0/complete", "metno_complete_79entries.json", "application/json");
    serve("/weather", "brightsky_berlin_multiday.json", "application/json");
    serve("/weather/local_forecasts/mos/MOSMIX_L/single_stations/.*", "dwd/MOSMIX_L_P0036.kmz",
        "application/octet-stream");
    serve("/v1/forecast", "openmeteo_forecast_legacy_keys.json", "application/json");
    serve("/points/.*", "nws_points_washington.json", "application/geo+json");
    serve("/gridpoints/.*", "nws_hourly_washington.json", "application/geo+json");
    serve("/alerts", "nws_alerts_2features.json", "application/geo+json");
    serve("/api/data/metar", "metar_KLAX_KJFK_KORD.json", "application/json");

    ManualClock clock(utc(2026, 2, 6, 23, 10));
    const auto http = std::make_shared<BoundedHTTP>(server.clientOptions(hosts));
    const auto cacheFile = AppFiles::folder("cache") / "http-weather.json";
    WeatherClient client(cacheFile, clock, WeatherClient::boundedTransport(http), {}, {}, services, {}, {},
        std::make_shared<GlobalForecastClient>(std::nullopt, clock, WeatherClient::boundedTransport(http), 0));

    std::vector<WeatherResult> reports;
    const auto result = client.fetch(Place { "Washington", 38.8894, -77.0352 },
        { WeatherSource::metNorway, WeatherSource::brightSky, WeatherSource::openMeteo, WeatherSource::nws }, true,
        [&](const WeatherResult& snapshot) { reports.push_back(snapshot); });

    std::vector<WeatherSource> sources;
    for (const auto& forecast : result.forecasts)
        sources.push_back(forecast.source);
    EXPECT_EQ(sources,
        (std::vector {
            WeatherSource::metNorway, WeatherSource::brightSky, WeatherSource::openMeteo, WeatherSource::nws }));
    // The sample station file is for another station than the Bright Sky sample's.
    EXPECT_EQ(result.issues,
        (std::map<std::string, std::string> {
            { "dwdProbability", "DWD probability update: " + invalidSentence("DWD probability schema") } }));
    EXPECT_TRUE(result.airportAttempted);
    EXPECT_EQ(reports.size(), 4U);

    // MET, Bright Sky, DWD, Open-Meteo, NWS ×3, METAR; the services side by side, so in any order.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 8U);
    const auto asked = [&](std::string_view path) {
        return std::ranges::find_if(requests, [&](const auto& request) { return request.target.starts_with(path); });
    };
    const auto stationFile = asked("/weather/local_forecasts/");
    ASSERT_NE(stationFile, requests.end());
    EXPECT_EQ(stationFile->header("Accept"), "application/octet-stream");
    EXPECT_NE(asked("/gridpoints/LWX/97,71/forecast/hourly"), requests.end());

    // A restart serves the same walk from disk without a request.
    WeatherClient restarted(cacheFile, clock, WeatherClient::boundedTransport(http), {}, {}, services);
    const auto again = restarted.fetch(Place { "Washington", 38.8894, -77.0352 },
        { WeatherSource::metNorway, WeatherSource::openMeteo, WeatherSource::nws }, false);
    EXPECT_EQ(again.forecasts.size(), 3U);
    EXPECT_EQ(server.requests().size(), 8U);
}

// Whole fetches over real libcurl where the network swallows packets: connection attempts and name
// lookups that get no answer at all, nothing refused. The fetch must end with every service's
// issue within the bound of a pass, while a reached service that answers slowly still lands.

namespace offline_fetch {

using namespace std::chrono_literals;

// The longest a pass may take before it says that nothing could be updated.
constexpr auto kPassBound = 20s;
// How long a fetch is let run before the test gives up on it.
constexpr auto kGiveUp = 40s;

const Place kWashington { "Washington", 38.8894, -77.0352 };
// The app's automatic sources; Washington brings in the US service.
const std::set<WeatherSource> kAutomatic { WeatherSource::metNorway, WeatherSource::brightSky, WeatherSource::openMeteo,
    WeatherSource::nws, WeatherSource::gfs };

// A TCP listener on the loopback whose one-place queue is taken: the kernel drops every further
// SYN, so a connection attempt gets no answer at all.
class SilentListener {
public:
    SilentListener()
        : m_listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
        , m_queued(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_listener.get(), 0) != 0
            || ::getsockname(m_listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0
            || ::connect(m_queued.get(), reinterpret_cast<sockaddr*>(&address), length) != 0)
            throw std::runtime_error(std::string("silent listener: ") + std::strerror(errno));
        m_port = ntohs(address.sin_port);
    }
    std::string address() const { return fmt::format("127.0.0.1:{}", m_port); }

private:
    FileDescriptor m_listener;
    FileDescriptor m_queued;
    int m_port = 0;
};

struct Timed {
    WeatherResult result;
    std::chrono::milliseconds took {};
    bool gaveUp = false;
};

// The fetch with the app's sources and the airport, stopped after kGiveUp.
Timed timedFetch(WeatherClient& client)
{
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable_any ended;
    std::jthread watchdog([&](std::stop_token done) {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, done, kGiveUp, [] { return false; }))
            stop.request_stop();
    });
    Timed timed;
    const auto start = std::chrono::steady_clock::now();
    try {
        timed.result = client.fetch(kWashington, kAutomatic, true, {}, stop.get_token());
    } catch (const Cancelled&) {
        timed.gaveUp = true;
    }
    timed.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return timed;
}

std::set<std::string> issueKeys(const WeatherResult& result)
{
    std::set<std::string> keys;
    for (const auto& [key, sentence] : result.issues)
        keys.insert(key);
    return keys;
}

WeatherClient makeClient(const Clock& clock, const std::shared_ptr<BoundedHTTP>& http)
{
    const WeatherServiceConfiguration services;
    return WeatherClient(std::nullopt, clock, WeatherClient::boundedTransport(http), {}, {}, services, {}, {},
        std::make_shared<GlobalForecastClient>(
            std::nullopt, clock, WeatherClient::boundedTransport(http), 0, services, [](Seconds, std::stop_token) {}));
}

const std::set<std::string> kEveryService { "brightSky", "openMeteo", "nws", "airport", "gfs" };

// Every service but MET Norway sits behind a listener that never answers a SYN; MET Norway is
// reached and answers only after the connect phase's bound has passed. The pass ends once the slow
// answer is in, within its bound, with it delivered and every silent service's issue.
TEST(OfflineFetch, SilentServicesFailWithinTheBoundWhileASlowOneLands)
{
    const WeatherServiceConfiguration services;
    LoopbackHttpsServer server({ services.metNorwayHost });
    const auto slowAnswer = BoundedHTTP::Options {}.connectTimeout + 1500ms;
    server.get("/weatherapi/locationforecast/2.0/complete",
        [&, body = testData("metno_complete_79entries.json")](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(slowAnswer);
            response.set_content(body, "application/json");
        });
    SilentListener silent;
    auto options = server.clientOptions({ services.metNorwayHost });
    for (const auto& host : { services.brightSkyHost, services.openMeteoHost, services.nwsHost,
             services.aviationWeatherHost, services.gfsHost })
        options.connectTo[host] = silent.address();
    ManualClock clock(utc(2026, 2, 6, 23, 10));
    auto client = makeClient(clock, std::make_shared<BoundedHTTP>(options));

    const auto timed = timedFetch(client);
    std::printf("silent services: the fetch ended after %lld ms\n", static_cast<long long>(timed.took.count()));
    ASSERT_FALSE(timed.gaveUp) << "still fetching after " << kGiveUp.count() << " s";
    EXPECT_LT(timed.took, kPassBound);
    EXPECT_GE(timed.took, slowAnswer) << "the slow answer was waited for";
    ASSERT_EQ(timed.result.forecasts.size(), 1U);
    EXPECT_EQ(timed.result.forecasts[0].source, WeatherSource::metNorway);
    EXPECT_EQ(issueKeys(timed.result), kEveryService);
    EXPECT_EQ(timed.result.issues.at("openMeteo"), "The weather service did not answer in time.");
}

// Brings the namespace's loopback up.
bool loopbackUp()
{
    const FileDescriptor control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request {};
    std::strcpy(request.ifr_name, "lo");
    if (::ioctl(control.get(), SIOCGIFFLAGS, &request) != 0)
        return false;
    request.ifr_flags |= IFF_UP;
    return ::ioctl(control.get(), SIOCSIFFLAGS, &request) == 0;
}

// In a network and mount namespace of its own: resolv.conf names a name server on the loopback
// that takes each query and never answers, and lets the resolver wait 30 s for it. Exits with 2
// when the namespace cannot be made, else writes what `body` returns to `out`.
int runWhereLookupsHang(const std::function<std::string()>& body, std::string& out)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return 2;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !loopbackUp())
            ::_exit(2);
        char conf[] = "/tmp/tallyvane-resolv-XXXXXX";
        const int confFile = ::mkstemp(conf);
        const std::string text = "nameserver 127.0.0.53\noptions timeout:30 attempts:1\n";
        const FileDescriptor server(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        ::inet_pton(AF_INET, "127.0.0.53", &address.sin_addr);
        const bool ready = confFile >= 0
            && ::write(confFile, text.data(), text.size()) == static_cast<ssize_t>(text.size())
            && ::mount(conf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0
            && ::bind(server.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::unlink(conf);
        if (!ready)
            ::_exit(2);
        const std::string said = body();
        const bool written = ::write(pipe[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(pipe[1]);
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof(buffer))) > 0;)
        out.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

// The real service names, looked up where no lookup is ever answered: the pass ends within its
// bound with every service's issue, not after one lookup time-out per service.
TEST(OfflineFetch, UnansweredNameLookupsFailWithinTheBound)
{
    std::string said;
    const int status = runWhereLookupsHang(
        [] {
            ManualClock clock(utc(2026, 2, 6, 23, 10));
            auto client = makeClient(clock, std::make_shared<BoundedHTTP>());
            const auto timed = timedFetch(client);
            std::string keys;
            for (const auto& key : issueKeys(timed.result))
                keys += key + " ";
            return fmt::format("{} {} {}", timed.gaveUp ? "gave-up" : "ended", timed.took.count(), keys);
        },
        said);
    if (status == 2)
        GTEST_SKIP() << "no network and mount namespace with a silent name server can be made here";
    ASSERT_EQ(status, 0) << said;
    std::printf("unanswered lookups: %s\n", said.c_str());
    char outcome[16] = {};
    long long took = 0;
    ASSERT_EQ(std::sscanf(said.c_str(), "%15s %lld", outcome, &took), 2) << said;
    EXPECT_STREQ(outcome, "ended") << said;
    EXPECT_LT(took, std::chrono::milliseconds(kPassBound).count()) << said;
    EXPECT_EQ(said.substr(said.find(' ', said.find(' ') + 1) + 1), "airport brightSky gfs metNorway nws openMeteo ");
}

} // namespace offline_fetch
