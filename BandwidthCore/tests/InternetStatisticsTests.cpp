/*
 * Checks the figures derived from a series of connectivity checks, a percentile over latencies and
 * the jitter between neighbouring checks, and the JSON form in which one check is stored.
 * checksEvery builds an evenly spaced series, which the jitter test reverses, breaks with a
 * failure or stretches in time. Both figures are optionals: too little usable input gives nullopt,
 * not zero.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "BandwidthCore/InternetStatistics.h"
#include "TestData.h"

using namespace tallyvane;

namespace {

const Date kStatisticsStart = dateFromUnixSeconds(1'700'000'000.0);
constexpr double kStatisticsNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Check i lies i * seconds after the start, so the spacing alone decides whether neighbours are
// close enough to form a pair.
std::vector<InternetCheck> checksEvery(double seconds, const std::vector<double>& milliseconds)
{
    std::vector<InternetCheck> checks;
    for (std::size_t i = 0; i < milliseconds.size(); ++i)
        checks.push_back({ kStatisticsStart + Seconds(seconds * double(i)), milliseconds[i], true });
    return checks;
}

} // namespace

TEST(InternetStatistics, Percentile)
{
    struct Case {
        std::vector<double> values;
        double p;
        std::optional<double> result;
    };
    // Negative and non-finite values drop out and the rest are ranked by size. Exactly 0.5
    // averages the middle two, (20 + 30) / 2 = 25; the other cases take rank ceil(p * n), so 0.26
    // * 4 = 1.04 gives rank 2, which is 20. A p outside 0 to 1 is clamped.
    const Case cases[] = {
        { {}, 0.5, std::nullopt },
        { { -1, infinity, -infinity, kStatisticsNaN }, 0.5, std::nullopt },
        { { 10, 20, 30, 40 }, 0.5, 25 },
        { { 10, 20, 30, 40 }, 0.95, 40 },
        { { 10, 20, 30, 40 }, 0.25, 10 },
        { { 10, 20, 30, 40 }, 0.26, 20 },
        { { 10, 20, 30 }, 0.5, 20 },
        { { 40, 10, 30, 20 }, 0.5, 25 },
        { { 5, -3 }, 0.5, 5 },
        { { 10, 20, 30, 40 }, 1.7, 40 },
        { { 10, 20, 30, 40 }, -1, 10 },
        { { 10, 20, 30, 40 }, kStatisticsNaN, 10 },
        { { 10, 20, 30, 40 }, 0.5000001, 30 },
        { { 10, 20, 30, 40 }, 0, 10 },
        { { -0.0, 7 }, 0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(InternetStatistics::percentile(c.values, c.p), c.result) << c.p;
}

TEST(InternetStatistics, Jitter)
{
    // The absolute differences are 10, 5 and 20, and their median is 10.
    const auto four = checksEvery(60, { 20, 30, 25, 45 });
    EXPECT_EQ(InternetStatistics::jitter(four), 10);
    EXPECT_EQ(InternetStatistics::jitter({ four.rbegin(), four.rend() }), 10) << "order of the input does not matter";
    EXPECT_EQ(InternetStatistics::jitter(checksEvery(60, { 20, 30, 25 })), std::nullopt);

    auto withFailure = checksEvery(60, { 20, 30, 25, 45, 50 });
    // Only 20 to 30 and 45 to 50 remain, one pair short of the three required.
    withFailure[2].success = false;
    EXPECT_EQ(InternetStatistics::jitter(withFailure), std::nullopt) << "a failure breaks both neighbouring pairs";

    EXPECT_EQ(InternetStatistics::jitter(checksEvery(129.9, { 20, 30, 25, 45 })), 10);
    EXPECT_EQ(InternetStatistics::jitter(checksEvery(130, { 20, 30, 25, 45 })), std::nullopt);

    // A non-finite difference counts towards the three pairs, then drops out of the median.
    EXPECT_EQ(InternetStatistics::jitter(checksEvery(60, { 20, 30, 25, infinity })), 7.5);
}

TEST(InternetCheck, StoredForm)
{
    const InternetCheck check { kStatisticsStart + Seconds(0.5), 123.25, true };
    const nlohmann::json encoded = check;
    EXPECT_EQ(encoded,
        (nlohmann::json {
            { "time", referenceSeconds(kStatisticsStart) + 0.5 }, { "milliseconds", 123.25 }, { "success", true } }));
    EXPECT_EQ(encoded.get<InternetCheck>(), check);
    auto wrong = encoded;
    // The number 1 must not pass for true.
    wrong["success"] = 1;
    EXPECT_THROW(wrong.get<InternetCheck>(), nlohmann::json::exception);
    expectRequiredKeys<InternetCheck>(encoded, "", { "time", "milliseconds", "success" });
}
