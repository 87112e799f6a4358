/*
 * Checks the way a helper's snapshot takes from bytes to readings: decoding within a time limit
 * and with strict types, indexing rows by process identity, and laying a row over a reading. A
 * small builder writes the JSON, and all ages are measured against one fixed time, so no result
 * depends on the clock. The last test checks that deeply nested input is refused without using
 * much memory.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "MeterCore/tests/support/HostileJson.h"
#include "SystemCore/HelperSnapshot.h"

using namespace tallyvane;
namespace HS = tallyvane::HelperSnapshots;

namespace {

const Date kNow = dateFromUnixSeconds(1'700'000'000);

// Every argument is pasted in as raw JSON, so a test can pass a wrong type or broken rows, and a
// version string has to bring its own quotes. The `extra` key is in each file built here, which
// shows that unknown keys do not spoil a file.
std::string file(double time, const std::string& rows = R"({"pid":7,"start":1699999000,"uid":501})",
    const std::string& version = "1", const std::string& helperVersion = "\"2.1\"")
{
    return fmt::format(R"({{"version":{},"helperVersion":{},"time":{},"processes":[{}],"extra":true}})", version,
        helperVersion, time, rows);
}

} // namespace

TEST(HelperSnapshot, DecodesOnlyFreshStrictVersionOneFiles)
{
    const auto fresh = HS::decode(file(1'700'000'000 - 44.5), kNow);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->helperVersion, "2.1");
    // The optional columns that the row does not mention come out empty, not 0.
    EXPECT_EQ(fresh->processes, (std::vector<HelperRow> { { 7, 1'699'999'000, 501, {}, {}, {}, {}, {} } }));

    struct Case {
        const char* why;
        std::string bytes;
        bool used;
    };
    // The age limit is strict in both directions: 44 s ahead and 44.5 s old pass, exactly 45 s
    // does not. One bad row refuses the whole file. The pid 4294967296 is 2^32, which would become
    // 0 if it were cut to 32 bits.
    const Case cases[] = {
        { "44 s ahead", file(1'700'000'044), true },
        { "45 s old", file(1'700'000'000 - 45), false },
        { "45 s ahead", file(1'700'000'045), false },
        { "version 2", file(1'700'000'000, R"({"pid":7,"start":1,"uid":1})", "2"), false },
        { "time as text", R"({"version":1,"helperVersion":"x","time":"2023-11-14T22:13:20Z","processes":[]})", false },
        { "a row without uid", file(1'700'000'000, R"({"pid":7,"start":1})"), false },
        { "a negative uid", file(1'700'000'000, R"({"pid":7,"start":1,"uid":-1})"), false },
        { "a pid beyond 32 bits", file(1'700'000'000, R"({"pid":4294967296,"start":1,"uid":1})"), false },
        { "a footprint as text", file(1'700'000'000, R"({"pid":7,"start":1,"uid":1,"footprint":"12"})"), false },
        { "null counts as absent", file(1'700'000'000, R"({"pid":7,"start":1,"uid":1,"footprint":null})"), true },
        { "processes not a list", R"({"version":1,"helperVersion":"x","time":1700000000,"processes":{}})", false },
        { "missing helperVersion", R"({"version":1,"time":1700000000,"processes":[]})", false },
        { "not JSON", "{\"version\":1,", false },
        { "nested beyond any snapshot", file(1'700'000'000, std::string(40, '[') + std::string(40, ']')), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HS::decode(c.bytes, kNow).has_value(), c.used) << c.why;
}

TEST(HelperSnapshot, HelperVersionIsCutTo64BytesAtACharacterBoundary)
{
    // 63 ASCII bytes and a two-byte "é": the "é" would end at byte 65.
    const std::string longVersion = std::string(63, 'v') + "\xC3\xA9" + "tail";
    // A long version is shortened and the file still used. Cutting at byte 64 exactly would leave
    // half of the "é", so the character goes as a whole. The empty row list is valid as well.
    const auto snapshot = HS::decode(file(1'700'000'000, "", "1", "\"" + longVersion + "\""), kNow);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->helperVersion, std::string(63, 'v'));
    EXPECT_TRUE(snapshot->processes.empty());
}

TEST(HelperSnapshot, RowIndexKeepsTheFirstOfTwoRowsWithOneIdentity)
{
    HelperSnapshot snapshot;
    // Identity is the pid together with the start time: pid 7 started at 101 is another process
    // than pid 7 started at 100. The footprints 11 and 22 tell which duplicate was kept.
    snapshot.processes
        = { { 7, 100, 1, 11, {}, {}, {}, {} }, { 7, 100, 1, 22, {}, {}, {}, {} }, { 7, 101, 1, 33, {}, {}, {}, {} } };
    const auto rows = HS::index(snapshot);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(ProcessKey { 7, 100 })->footprint, 11u);
    EXPECT_EQ(rows.at(ProcessKey { 7, 101 })->footprint, 33u);
}

TEST(HelperSnapshot, Overlay)
{
    // In order: pid, start, uid, footprint, CPU nanoseconds, CPU percent, resident size, child
    // nanoseconds.
    const HelperRow full { 7, 100, 1, 900, 5, 12.5, 800, 70 };
    HelperRow withoutResident = full;
    withoutResident.resident.reset();

    ProcessReading own;
    own.cpuNanos = 1;
    own.resident = 2;
    own.cpuPercent = 3;
    // With `true` the reading keeps its own CPU time and resident size, takes footprint and child
    // time from the row, and loses its percentage.
    HS::overlay(own, full, true);
    EXPECT_EQ(own.cpuNanos, 1u);
    EXPECT_EQ(own.resident, 2u);
    EXPECT_EQ(own.footprint, 900u);
    EXPECT_FALSE(own.cpuPercent);
    EXPECT_EQ(own.childNanos, 70u);

    ProcessReading other;
    // With `false` the row's percentage and resident size are taken, but its CPU time of 5 is not.
    HS::overlay(other, full, false);
    EXPECT_FALSE(other.cpuNanos);
    EXPECT_EQ(other.resident, 800u);
    EXPECT_EQ(other.footprint, 900u);
    EXPECT_EQ(other.cpuPercent, 12.5);
    EXPECT_FALSE(other.childNanos);

    ProcessReading otherWithoutResident;
    // Without a resident size the same row does pass on its child time, which the full row above
    // did not.
    HS::overlay(otherWithoutResident, withoutResident, false);
    EXPECT_FALSE(otherWithoutResident.resident);
    EXPECT_EQ(otherWithoutResident.cpuPercent, 12.5);
    EXPECT_EQ(otherWithoutResident.childNanos, 70u);
}

TEST(HelperSnapshot, DeepDocumentsAreRefusedWithBoundedMemory)
{
    // A file of 8 MiB of "[" (the size cap) and one nested 100,000 levels deep.
    for (const std::string& bytes : { std::string(HS::kMaxFileBytes, '['), deepArrays(100'000) }) {
        expectRefusedWithBoundedMemory([&] { return !HS::decode(bytes, kNow); }, bytes.size());
    }
}
