// The DWD station file at its bounds: a KMZ whose one KML entry inflates to the largest document
// the reader accepts (8 MiB), extracted and read for its hourly probabilities. Goal: under 100 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <zlib.h>

#include "WeatherCore/DWDProbabilityParser.h"

using namespace tallyvane;

namespace {

constexpr std::size_t kSteps = 247; // ten days of hourly steps, as a MOSMIX_L file has

// A MOSMIX_L document for station 10384 of almost 8 MiB: the real file's shape, its value lists
// repeated in as many "Forecast" elements as fit, one of them "wwP".
std::string largestKML()
{
    std::string head
        = R"(<?xml version="1.0" encoding="ISO-8859-1" standalone="yes"?>)"
          R"(<kml:kml xmlns:dwd="https://opendata.dwd.de/weather/lib/pointforecast_dwd_extension_V1_0.xsd" )"
          R"(xmlns:kml="http://www.opengis.net/kml/2.2"><kml:Document><kml:ExtendedData>)"
          "<dwd:ProductDefinition><dwd:IssueTime>2024-05-01T03:00:00.000Z</dwd:IssueTime>"
          "<dwd:ForecastTimeSteps>\n";
    for (std::size_t i = 0; i < kSteps; ++i)
        head += fmt::format(
            "<dwd:TimeStep>2024-05-{:02d}T{:02d}:00:00.000Z</dwd:TimeStep>\n", 1 + (i + 4) / 24, (i + 4) % 24);
    head += "</dwd:ForecastTimeSteps></dwd:ProductDefinition></kml:ExtendedData><kml:Placemark>"
            "<kml:name>10384</kml:name><kml:ExtendedData>\n";
    std::string values;
    for (std::size_t i = 0; i < kSteps; ++i)
        values += fmt::format("{:11.2f}", static_cast<double>((i * 7) % 101));
    const std::string tail = "</kml:ExtendedData></kml:Placemark></kml:Document></kml:kml>\n";
    std::string kml = head;
    const auto element = [&](const std::string& name) {
        return "<dwd:Forecast dwd:elementName=\"" + name + "\"><dwd:value>" + values + "</dwd:value></dwd:Forecast>\n";
    };
    kml += element("wwP");
    for (int n = 0; kml.size() + element("TTT").size() + tail.size() <= DWDProbabilityParser::kMaxKMLBytes; ++n)
        kml += element(fmt::format("E{}", n));
    return kml + tail;
}

void putLittle(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A one-entry ZIP archive with the document deflated raw, as the DWD serves it.
std::string kmz(const std::string& kml)
{
    z_stream stream {};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string data(deflateBound(&stream, kml.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(kml.data()));
    stream.avail_in = static_cast<uInt>(kml.size());
    stream.next_out = reinterpret_cast<Bytef*>(data.data());
    stream.avail_out = static_cast<uInt>(data.size());
    deflate(&stream, Z_FINISH);
    data.resize(stream.total_out);
    deflateEnd(&stream);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(kml.data()), static_cast<uInt>(kml.size()));
    const std::string name = "MOSMIX_L_2024050103_10384.kml";

    const auto header = [&](bool central) {
        std::string h = central ? "PK\x01\x02" : "PK\x03\x04";
        if (central)
            putLittle(h, 20, 2); // made by
        for (const std::uint64_t v : { 20, 0, 8, 0, 0 })
            putLittle(h, v, 2); // needed, flags, method, time, date
        putLittle(h, crc, 4);
        putLittle(h, data.size(), 4);
        putLittle(h, kml.size(), 4);
        putLittle(h, name.size(), 2);
        putLittle(h, 0, 2); // extra
        if (central) {
            for (const std::uint64_t v : { 0, 0, 0 })
                putLittle(h, v, 2); // comment, disk, internal attributes
            putLittle(h, 0, 4); // external attributes
            putLittle(h, 0, 4); // local header offset
        }
        return h + name;
    };
    std::string archive = header(false) + data;
    const std::size_t directory = archive.size();
    archive += header(true);
    const std::size_t directorySize = archive.size() - directory;
    archive += "PK\x05\x06";
    for (const std::uint64_t v : { 0, 0, 1, 1 })
        putLittle(archive, v, 2);
    putLittle(archive, directorySize, 4);
    putLittle(archive, directory, 4);
    putLittle(archive, 0, 2);
    return archive;
}

void BM_ExtractAndParseLargestStationFile(benchmark::State& state)
{
    const std::string kml = largestKML();
    const std::string body = kmz(kml);
    for (auto _ : state) {
        auto forecast = DWDProbabilityParser::parse(body, "10384");
        benchmark::DoNotOptimize(forecast);
    }
    state.counters["kmlBytes"] = static_cast<double>(kml.size());
    state.counters["kmzBytes"] = static_cast<double>(body.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kml.size()));
}
BENCHMARK(BM_ExtractAndParseLargestStationFile)->Unit(benchmark::kMillisecond);

void BM_ExtractLargestStationFile(benchmark::State& state)
{
    const std::string body = kmz(largestKML());
    for (auto _ : state) {
        auto kml = DWDProbabilityParser::extractKML(body);
        benchmark::DoNotOptimize(kml);
    }
}
BENCHMARK(BM_ExtractLargestStationFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
