#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "WeatherCore/tests/TestData.h"

// The GRIB2 subsets in data/gfs, made by tools/make_gfs_fixtures.sh with ecCodes (run 2024-05-01
// 06 UTC, forecast hour 3), and byte-level edits of them for the cases ecCodes will not write.
namespace GribFixtures {

inline std::string subset(const std::string& name)
{
    return testData("gfs/" + name + "_2024050106_f003.grib2");
}

inline std::uint64_t bigEndian(const std::string& bytes, std::size_t offset, std::size_t count)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

inline void putBigEndian(std::string& bytes, std::size_t offset, std::size_t count, std::uint64_t value)
{
    for (std::size_t i = 0; i < count; ++i)
        bytes[offset + count - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Where section `number` of the message starting at `message` begins.
inline std::size_t sectionOffset(const std::string& body, int number, std::size_t message = 0)
{
    std::size_t p = message + 16;
    while (static_cast<unsigned char>(body[p + 4]) != number)
        p += bigEndian(body, p, 4);
    return p;
}

inline std::vector<std::string> messages(const std::string& body)
{
    std::vector<std::string> result;
    for (std::size_t h = 0; h < body.size(); h += result.back().size())
        result.push_back(body.substr(h, bigEndian(body, h + 8, 8)));
    return result;
}

// What ecCodes' grib_get_data decoded from a subset (its .values.txt): per product, as (parameter
// category, parameter number), the grid points in file order.
struct EcCodesPoint {
    double latitude;
    double longitude;
    double value;
};
using EcCodesValues = std::map<std::pair<int, int>, std::vector<EcCodesPoint>>;

inline EcCodesValues ecCodesValues(const std::string& file)
{
    std::istringstream lines(testData("gfs/" + file));
    EcCodesValues values;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Latitude"))
            continue; // the column names, repeated before every message
        std::istringstream fields(line);
        EcCodesPoint point {};
        int category = 0;
        int number = 0;
        if (fields >> point.latitude >> point.longitude >> point.value >> category >> number)
            values[{ category, number }].push_back(point);
    }
    return values;
}

// The body with every message's forecast time set to `hours` after its run.
inline std::string withForecastHour(std::string body, std::uint32_t hours)
{
    for (std::size_t h = 0; h < body.size(); h += bigEndian(body, h + 8, 8))
        putBigEndian(body, sectionOffset(body, 4, h) + 18, 4, hours);
    return body;
}

} // namespace GribFixtures
