/*
 * Turns connection, check, traffic and speed-test readings into the texts and tones that the
 * dropdown displays. `statusRow` picks a label and then appends chips in display order, taking its
 * response time from `medianResponse`. `speedTestState` words the age of a result through
 * `relativeDate`. Callers pass in the current time and all readings, so equal input gives equal
 * content that can be compared with what is already displayed.
 */
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuStatus.h"

#include <QString>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "MeterCore/CountText.h"
#include "MeterCore/WholeNumbers.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuNames.h"

namespace tallyvane::BandwidthMenu {

namespace {

bool isWiFi(const NetworkIdentity::Connection& connection)
{
    return QString::fromStdString(connection.type).contains(QStringLiteral("wi"), Qt::CaseInsensitive);
}

std::string connectionLabel(const NetworkIdentity::Connection& connection)
{
    if (!isWiFi(connection))
        return connection.type;
    // A Wi-Fi link without a usable network name, either empty or the placeholder "Unavailable",
    // gets the generic label.
    return connection.name.empty() || connection.name == "Unavailable" ? "Wi-Fi" : connection.name;
}

std::string wholeText(double value)
{
    const auto whole = roundedHalfAwayFromZero(value);
    // An em dash stands in for a value that has no whole-number form.
    return whole ? fmt::format("{}", *whole) : "\u2014";
}

} // namespace

std::optional<double> medianResponse(const std::vector<InternetCheck>& checks)
{
    // Steps back from the end only when there are more than five checks; otherwise the iterator
    // would land before the beginning. Failed checks within these five are dropped, not replaced
    // by older ones.
    const auto first = checks.size() > kResponseChecks ? checks.end() - kResponseChecks : checks.begin();
    std::vector<double> times;
    for (auto it = first; it != checks.end(); ++it)
        if (it->success && std::isfinite(it->milliseconds))
            times.push_back(it->milliseconds);
    if (times.empty())
        return std::nullopt;
    std::sort(times.begin(), times.end());
    // For an even count this takes the upper of the two middle values: 10, 20, 30, 40 gives index
    // 2, so 30.
    return times[times.size() / 2];
}

StatusRow statusRow(const std::vector<NetworkIdentity::Connection>& connections,
    const std::optional<bool>& internetAvailable, std::optional<double> rssi, const std::vector<InternetCheck>& checks,
    bool flowing)
{
    StatusRow row;
    const auto* connection = connections.empty() ? nullptr : &connections.front();
    row.symbol = connection ? connection->symbolName : flowing ? "network" : "network.slash";
    row.label = connection ? connectionLabel(*connection) : flowing ? "Connected" : "No connection";
    // True only for a known false; an unset optional means no verdict yet and adds no chip.
    const bool offline = internetAvailable == false;
    if (offline)
        row.chips.push_back({ "Offline", ChipTone::bad, {} });
    if (connection && isWiFi(*connection) && rssi && std::isfinite(*rssi)) {
        const auto dBm = truncatedTowardZero(*rssi).value_or(0);
        // A reading of -60 or stronger is good, -65 is plain, and anything below -72 warns.
        const auto tone = *rssi >= -60 ? ChipTone::good : *rssi >= -72 ? ChipTone::plain : ChipTone::warn;
        row.chips.push_back({ fmt::format("{} dBm \u00b7 {}", dBm, signalQuality(*rssi)), tone, {} });
    }
    // Earlier successes can still yield a median while offline, so the chip is held back then.
    if (const auto median = medianResponse(checks); median && !offline)
        row.chips.push_back({ wholeText(*median) + " ms", ChipTone::plain, "Median of the last internet checks" });
    return row;
}

std::vector<double> sparkline(const std::deque<TrafficSample>& samples, bool download)
{
    // The same guard against stepping before the beginning; a short history gives fewer than 40
    // values, without padding.
    const auto first = samples.size() > kSparklineSamples ? samples.end() - kSparklineSamples : samples.begin();
    std::vector<double> values;
    values.reserve(kSparklineSamples);
    for (auto it = first; it != samples.end(); ++it)
        values.push_back(download ? it->download : it->upload);
    return values;
}

SpeedTestState speedTestState(
    bool running, const std::vector<SpeedTestResult>& tests, const std::optional<std::string>& message, Date now)
{
    if (running)
        return { .running = true, .figures = {}, .detail = "Testing\u2026" };
    if (!tests.empty()) {
        // Relies on the caller keeping the newest result at the front.
        const auto& newest = tests.front();
        return { .running = false,
            .figures = fmt::format("{}\u2193 {}\u2191", wholeText(newest.downloadMbps), wholeText(newest.uploadMbps)),
            .detail = "Mbps \u00b7 " + relativeDate(newest.timestamp, now) };
    }
    return { .running = false, .figures = {}, .detail = message.value_or("Not run yet") };
}

std::string relativeDate(Date date, Date now)
{
    struct Unit {
        double seconds;
        const char* name;
        const char* previous; // the named form of one unit ago
    };
    // Ordered from largest to smallest, because the loop stops at the first unit that fits at
    // least once. Units are fixed lengths of elapsed time, not calendar steps: 36 hours is
    // "yesterday" and 10 days is "last week".
    static constexpr std::array<Unit, 6> kUnits { {
        { 365 * 86400.0, "year", "last year" },
        { 30 * 86400.0, "month", "last month" },
        { 7 * 86400.0, "week", "last week" },
        { 86400.0, "day", "yesterday" },
        { 3600.0, "hour", nullptr },
        { 60.0, "minute", nullptr },
    } };
    const double age = (now - date).count();
    // A date after `now` or a non-finite age counts as zero and ends up as "now".
    const double seconds = std::isfinite(age) ? std::max(0.0, age) : 0.0;
    for (const auto& unit : kUnits) {
        const auto count = truncatedTowardZero(seconds / unit.seconds).value_or(0);
        if (count == 1 && unit.previous)
            return unit.previous;
        if (count >= 1)
            return CountText::of(count, unit.name) + " ago";
    }
    const auto count = truncatedTowardZero(seconds).value_or(0);
    if (count < 1)
        return "now";
    return CountText::of(count, "second") + " ago";
}

} // namespace tallyvane::BandwidthMenu
