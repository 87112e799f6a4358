#include "BandwidthCore/TrafficHistoryText.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "MeterCore/JsonGuard.h"

namespace tallyvane {

namespace {

// A JSON number; written with a point or an exponent, so it reads back as a float as nlohmann
// writes a double.
void appendNumber(std::string& out, double value)
{
    if (!std::isfinite(value))
        throw JsonEncodingError("A traffic figure is not a finite number.");
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, std::size_t(written.ptr - buffer));
    out += text;
    if (text.find_first_of(".e") == std::string_view::npos)
        out += ".0";
}

} // namespace

std::string encodedTrafficHistory(const TrafficHistory& history)
{
    // Keys in the order nlohmann keeps an object's (sorted), so the two encodings read the same.
    constexpr std::size_t kSampleBytes = 128;
    std::string out;
    out.reserve(64 + history.samples().size() * kSampleBytes);
    out += R"({"downloaded":)";
    appendNumber(out, history.downloaded);
    out += R"(,"samples":[)";
    bool first = true;
    for (const auto& sample : history.samples()) {
        out += first ? R"({"download":)" : R"(,{"download":)";
        first = false;
        appendNumber(out, sample.download);
        out += R"(,"downloadedBytes":)";
        appendNumber(out, sample.downloadedBytes);
        out += R"(,"time":)";
        appendNumber(out, referenceSeconds(sample.time));
        out += R"(,"upload":)";
        appendNumber(out, sample.upload);
        out += R"(,"uploadedBytes":)";
        appendNumber(out, sample.uploadedBytes);
        out += '}';
    }
    out += R"(],"since":)";
    appendNumber(out, referenceSeconds(history.since));
    out += R"(,"uploaded":)";
    appendNumber(out, history.uploaded);
    out += '}';
    return out;
}

} // namespace tallyvane
