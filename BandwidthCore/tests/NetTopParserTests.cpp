/*
 * Pins down how comma-separated per-process counters become ProcessTraffic rows. parse splits the
 * text into lines, finds the two byte columns by name in a header and reads the lines after it;
 * parseRow covers a single line once the column numbers are known. Input that breaks a rule yields
 * no row instead of an error.
 */
#include <gtest/gtest.h>

#include "BandwidthCore/NetTopParser.h"
#include "MeterCore/Utf8Text.h"
#include "TestData.h"

using namespace tallyvane;

TEST(NetTopParser, ParsesTheToolOutput)
{
    const auto rows = NetTopParser::parse(testData("nettop-output.csv"));
    // A name may itself contain dots, so the pid is what follows the last one. The mDNSResponder
    // counter is the largest unsigned 64-bit value and would not survive a signed conversion.
    const std::vector<ProcessTraffic> expected = {
        { "launchd", 1, 0, 0, 0, 0 },
        { "Safari", 812, 1'000, 200, 0, 0 },
        { "com.apple.WebKit.Networking", 4'321, 52'311, 8'812, 0, 0 },
        { "signed", 79, 7, 8, 0, 0 },
        { "mDNSResponder", 311, 18'446'744'073'709'551'615u, 0, 0, 0 },
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(rows[1].id(), "812:Safari");
}

TEST(NetTopParser, RowRules)
{
    struct Case {
        const char* line;
        std::optional<ProcessTraffic> row;
    };
    // The pid is a signed 64-bit number and the whole text after the last dot must parse: one past
    // the maximum, a lone sign or a trailing blank rejects the line. An empty name is accepted, an
    // empty counter is not.
    const Case cases[] = {
        { "Safari.812,1000,200,", ProcessTraffic { "Safari", 812, 1'000, 200, 0, 0 } },
        { "a.b.c.-7,1,2,", ProcessTraffic { "a.b.c", -7, 1, 2, 0, 0 } },
        { ".5,1,2,", ProcessTraffic { "", 5, 1, 2, 0, 0 } },
        { "x.9223372036854775807,1,2,", ProcessTraffic { "x", 9'223'372'036'854'775'807, 1, 2, 0, 0 } },
        { "x.-9223372036854775808,1,2,", ProcessTraffic { "x", INT64_MIN, 1, 2, 0, 0 } },
        { "x.9223372036854775808,1,2,", std::nullopt },
        { "nodot,1,2,", std::nullopt },
        { "name.,1,2,", std::nullopt },
        { "name.+,1,2,", std::nullopt },
        { "name.1 ,1,2,", std::nullopt },
        { "name.1,1,-0,", std::nullopt },
        { "name.1,,2,", std::nullopt },
        { "name.1,1,2", ProcessTraffic { "name", 1, 1, 2, 0, 0 } }, // three fields suffice for columns 1 and 2
        { "name.1,1", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetTopParser::parseRow(c.line, 1, 2), c.row) << c.line;
}

TEST(NetTopParser, HeaderRules)
{
    struct Case {
        std::string output;
        std::size_t rows;
    };
    // The last case ends lines with VT, FF, CR, U+0085, U+2028 and U+2029. Its literal is split
    // before D, E and F because those letters would otherwise be read as further digits of the hex
    // escape.
    const Case cases[] = {
        { ",bytes_in,bytes_out,\nSafari.812,1000,200,\n", 1 },
        { "time,,bytes_out,bytes_in\nSafari.812,x,200,1000\n", 1 }, // columns found by name
        { ", bytes_in,bytes_out,\nSafari.812,1000,200,\n", 0 }, // a spaced field is not the column
        { "bytes_in bytes_out\n,bytes_in,bytes_out,\nSafari.812,1000,200,\n", 0 }, // no later header is tried
        { "Safari.812,1000,200,\n", 0 },
        { "Safari.812,1000,200,\n,bytes_in,bytes_out,\n", 0 }, // header last
        { "", 0 },
        { "\r\n\r\n,bytes_in,bytes_out,\r\nSafari.812,1000,200,\r\nMail.9,5,6,", 2 },
        { ",bytes_in,bytes_out,\vA.1,1,1,\fB.2,2,2,\rC.3,3,3,\xC2\x85"
          "D.4,4,4,\xE2\x80\xA8"
          "E.5,5,5,\xE2\x80\xA9"
          "F.6,6,6,",
            6 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetTopParser::parse(c.output).size(), c.rows) << c.output;
}

TEST(NetTopParser, ReplacesInvalidUtf8InNames)
{
    // The byte 0xFF cannot occur in UTF-8; it becomes U+FFFD and the row is kept.
    const auto rows = NetTopParser::parse(std::string(",bytes_in,bytes_out,\nbad\xFFname.4,1,2,\n"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "bad\xEF\xBF\xBDname");
}
