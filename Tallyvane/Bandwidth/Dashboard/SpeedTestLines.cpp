/*
 * Builds the speed-test result lines in a fixed order, leaving out those without data. The first
 * line is there in every case, so the list is never empty.
 */
#include "Tallyvane/Bandwidth/Dashboard/SpeedTestLines.h"

#include <cmath>

namespace tallyvane::SpeedTestLines {

namespace {

std::string figure(double value, const QLocale& locale)
{
    // NaN and infinity become a dash, so one missing figure does not hide the rest of its line.
    return std::isfinite(value) ? locale.toString(value, 'f', 1).toStdString() : "\u2014";
}

std::string throughput(double down, double up, const QLocale& locale)
{
    return figure(down, locale) + " down / " + figure(up, locale) + " up Mbps";
}

} // namespace

std::vector<SpeedResultLine> lines(const Inputs& inputs, const QLocale& locale)
{
    std::vector<SpeedResultLine> result;
    if (inputs.tests.empty()) {
        // The message is used only while there are no tests; once one exists, its figures take
        // this line.
        result.push_back({ "Last", inputs.message.value_or("No completed tests") });
    } else {
        const auto& latest = inputs.tests.front();
        result.push_back({ "Last", throughput(latest.downloadMbps, latest.uploadMbps, locale) });
        result.push_back(
            { "Latency", figure(latest.latencyMs, locale) + " ms, jitter " + figure(latest.jitterMs, locale) + " ms" });
    }
    // Best and average are checked independently of the test list, so either can follow the "Last"
    // line alone.
    if (inputs.best)
        result.push_back({ "Capable", throughput(inputs.best->downloadMbps, inputs.best->uploadMbps, locale) });
    if (inputs.average)
        result.push_back({ "Average", throughput(inputs.average->first, inputs.average->second, locale) });
    return result;
}

} // namespace tallyvane::SpeedTestLines
