/*
 * Times a single bounded HEAD request and reduces whatever happens to a success flag and a
 * duration; cancellation is the one result passed on as an exception.
 */
#include "BandwidthCore/ConnectivityCheck.h"

#include <string>

#include <fmt/format.h>

#include "MeterCore/Clock.h"
#include "MeterCore/MeterError.h"

namespace tallyvane::ConnectivityCheck {

// Overrides both time-outs and leaves the other options of base as they were given.
BoundedHTTP::Options options(BoundedHTTP::Options base)
{
    base.requestTimeout = kTimeout;
    base.resourceTimeout = kTimeout;
    return base;
}

Outcome run(BoundedHTTP& http, std::stop_token stop)
{
    // Time asleep during the check counts, as it does in the loop's pauses.
    const double start = continuousSeconds();
    const auto elapsed = [&] { return (continuousSeconds() - start) * 1000; };
    HttpRequest request;
    request.url = fmt::format("https://{}{}", kHost, kPath);
    request.method = "HEAD";
    try {
        const auto response = http.data(request, { kHost }, kByteLimit, stop);
        // The status decides success, but the elapsed time is filled in either way.
        return { response.status >= 200 && response.status <= 299, elapsed() };
    } catch (const Cancelled&) {
        // Handled ahead of the general catch so that a stopped check is not recorded as a failed
        // one.
        throw;
    } catch (const std::exception&) {
        return { false, elapsed() };
    }
}

} // namespace tallyvane::ConnectivityCheck
