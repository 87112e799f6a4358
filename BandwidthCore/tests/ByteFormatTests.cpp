/*
 * Pins the exact text that ByteFormat gives for rates, totals and current rates. Input is in
 * bytes, and per second for rates; the bit units multiply by 8 and prefixes step by 1,000. The
 * rate and total functions show negative input as zero, while currentRate has its own rounding and
 * shows a dash for values that make no sense.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "BandwidthCore/ByteFormat.h"

using namespace tallyvane;

TEST(ByteFormat, Rates)
{
    using enum UnitPreference;
    using enum UnitScale;
    // Below 10 a scaled number has two decimals, below 100 one, and from 100 none; plain bytes
    // have none. The decimals are chosen before rounding, so 9.999 MB becomes 10.00 and not 10.0.
    // In bits, 1,234 x 8 = 9,872 gives 9.87 Kbps.
    const struct {
        UnitPreference preference;
        UnitScale scale;
        bool whole;
        double rate;
        const char* text;
    } cases[] = {
        { bytes, automatic, false, 0, "0 B/s" },
        { bytes, automatic, false, 512, "512 B/s" },
        { bytes, automatic, false, 1'234, "1.23 KB/s" },
        { bytes, automatic, false, 15'600'000, "15.6 MB/s" },
        { bytes, automatic, false, 123'456'789, "123 MB/s" },
        { bytes, automatic, false, 999.6, "1000 B/s" }, // the unit is chosen before rounding
        { bytes, automatic, false, 999'950, "1000 KB/s" },
        { bytes, automatic, false, 9'999'000, "10.00 MB/s" },
        { bytes, automatic, false, 2.5, "3 B/s" }, // halves away from zero
        { bytes, automatic, false, 5e18, "5000000 TB/s" }, // nothing above tera
        { bits, automatic, false, 1'234, "9.87 Kbps" },
        { bits, automatic, false, 1'000'000, "8.00 Mbps" },
        { bytes, automatic, true, 1'234, "1 KB/s" },
        { bytes, mega, false, 1'234, "0.00 MB/s" },
        { bytes, kilo, false, 5'000'000'000, "5000000 KB/s" },
        { bytes, giga, false, 1'500'000'000, "1.50 GB/s" },
        { bytes, automatic, false, -7, "0 B/s" },
        { bits, automatic, false, -7, "0 bps" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(ByteFormat::rate(test.preference, test.scale, test.whole, test.rate), test.text) << test.rate;
}

TEST(ByteFormat, SpeedPartsReadLikeTheRate)
{
    EXPECT_EQ(ByteFormat::speedParts(UnitPreference::bits, UnitScale::automatic, false, 1'000'000),
        (SpeedParts { "8.00", "Mbps" }));
    EXPECT_EQ(ByteFormat::speedParts(UnitPreference::bytes, UnitScale::automatic, false, 15'600'000),
        (SpeedParts { "15.6", "MB/s" }));
    // Number and unit joined by a space must equal rate() for the same input, so the two ways of
    // showing a speed cannot drift apart.
    for (const double rate : { 0.0, 512.0, 1'234.0, 999'950.0, 7e12 }) {
        for (const auto preference : { UnitPreference::bytes, UnitPreference::bits }) {
            const auto parts = ByteFormat::speedParts(preference, UnitScale::automatic, false, rate);
            EXPECT_EQ(parts.number + " " + parts.unit, ByteFormat::rate(preference, UnitScale::automatic, false, rate));
        }
    }
}

TEST(ByteFormat, Totals)
{
    EXPECT_EQ(ByteFormat::total(1'500'000'000, false), "1.50 GB");
    EXPECT_EQ(ByteFormat::total(999, false), "999 B");
    EXPECT_EQ(ByteFormat::total(-5, false), "0 B");
    EXPECT_EQ(ByteFormat::total(5'000'000'000'000'000, false), "5000 TB");
    // In whole units 1.5 rounds up to 2.
    EXPECT_EQ(ByteFormat::total(1'500'000'000, true), "2 GB");
}

TEST(ByteFormat, NonFiniteValuesDoNotFail)
{
    EXPECT_EQ(ByteFormat::rate(UnitPreference::bytes, UnitScale::automatic, false, std::nan("")), "0 B/s");
    // For infinity only a non-empty text is required, not a particular one.
    EXPECT_FALSE(ByteFormat::rate(UnitPreference::bits, UnitScale::automatic, false, HUGE_VAL).empty());
}

TEST(ByteFormat, CurrentRates)
{
    using enum UnitPreference;
    // Bits start at Kb/s and change to Mb/s at 125,000 bytes, which is 1,000,000 bits. One byte
    // less is 999.992 Kb and rounds to 1000 Kb/s, as the unit is chosen first. Bytes are cut, not
    // rounded: 999.9 gives 999. Negative zero counts as zero, not as a negative rate.
    const struct {
        UnitPreference preference;
        double rate;
        const char* text;
    } cases[] = {
        { bits, 0, "0 Kb/s" },
        { bits, -0.0, "0 Kb/s" },
        { bits, 100, "1 Kb/s" },
        { bits, 124'000, "992 Kb/s" },
        { bits, 124'999, "1000 Kb/s" },
        { bits, 125'000, "1.0 Mb/s" },
        { bits, 12'345'678, "98.8 Mb/s" },
        { bytes, 0, "0 B/s" },
        { bytes, 999.9, "999 B/s" }, // whole bytes
        { bytes, 1'500'000'000, "1.50 GB/s" },
        { bytes, 1e30, "9223372 TB/s" }, // at most the largest 64-bit count
        { bits, std::nan(""), "\u2014" },
        { bytes, std::nan(""), "\u2014" },
        { bits, HUGE_VAL, "\u2014" },
        { bytes, -HUGE_VAL, "\u2014" },
        { bits, -1, "\u2014" },
        { bytes, -1, "\u2014" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(ByteFormat::currentRate(test.preference, test.rate), test.text) << test.rate;
}
