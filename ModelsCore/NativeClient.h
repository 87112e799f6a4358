#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/Clock.h"
#include "ModelsCore/GeminiReading.h"
#include "ModelsCore/HttpCookie.h"
#include "ModelsCore/ModelsServiceConfiguration.h"

namespace tallyvane {

// The Gemini web client: with the Cookie header of the user's signed-in web session it loads the
// usage page, takes its page token and values, makes the web application's batch call "jSf9Qc"
// and reads the two allowance windows from the answer. Every request goes through BoundedHTTP to
// the Gemini host only: HTTPS, no redirects (a redirect means the sign-in is missing), no cookie
// engine, at most 8 MiB per body, 20 s per request and 75 s per probe.
//
// Thread-safe: probes are serialised; the exchange record describes the latest probe.
class NativeClient {
public:
    struct Options {
        BoundedHTTP::Options http; // tests point it at the loopback server
        ModelsServiceConfiguration services = ModelsServiceConfiguration::standard();
        std::chrono::milliseconds probeDeadline { 75'000 };
        std::chrono::milliseconds requestWait { 20'000 };
        const Clock* clock = &Clock::system();
    };

    NativeClient();
    explicit NativeClient(Options options);

    // Throws ProbeError (signIn at once for an empty header) or Cancelled.
    Reading probe(const std::string& cookieHeader, std::stop_token stop = {});

    // Session cookies the responses of the latest probe set, to be written back to the web store.
    std::vector<HttpCookie> rotatedCookies() const;
    int requestCount() const;
    std::vector<std::string> responseDates() const;
    std::vector<long> responseStatuses() const;

    // 200 passes; redirects, 401 and 403 are ProbeError::signIn(); any other status is http().
    static void checkStatus(long status);
    // The first value of `"key" : "value"` in a page (white space allowed around the colon).
    static std::optional<std::string> pageValue(std::string_view page, std::string_view key);

private:
    struct Exchange {
        std::vector<HttpCookie> rotatedCookies;
        int requestCount = 0;
        std::vector<std::string> responseDates;
        std::vector<long> responseStatuses;
    };
    HttpResponse send(HttpRequest request, std::chrono::steady_clock::time_point deadline, std::stop_token stop);

    const Options m_options;
    std::mutex m_probeMutex; // one probe at a time
    mutable std::mutex m_mutex;
    Exchange m_exchange;
};

} // namespace tallyvane
