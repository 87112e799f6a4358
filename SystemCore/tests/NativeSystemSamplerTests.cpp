/*
 * Drives the sampler with a fake machine source and a hand-moved clock, so each test decides what
 * a pass can read and how much time has gone by. A pass returns new values together with the
 * prefixes of the families they replace, and the tests check both. CPU shares come from the
 * difference between two passes, while storage, battery and Wi-Fi are read only when due. The
 * order of calls therefore matters: counters and clock move first, then the sample is taken.
 */
#include <gtest/gtest.h>

#include "MeterCore/Clock.h"
#include "SystemCore/NativeSystemSampler.h"
#include "SystemCore/tests/FakeMachineSource.h"

using namespace tallyvane;
using fixtures::FakeMachineSource;

namespace {

std::vector<std::string> prefixes(std::initializer_list<const char*> names)
{
    return { names.begin(), names.end() };
}

// The source and clock are declared before the sampler because it is built from them. GoogleTest
// makes a new fixture for each test, so due dates and read counts never carry over.
class NativeSystemSamplerTest : public ::testing::Test {
protected:
    FakeMachineSource source;
    ManualClock clock;
    NativeSystemSampler sampler { source, clock };

    NativeSnapshot after(double seconds, bool system = true, bool wifi = false)
    {
        clock.advance(Seconds(seconds));
        return sampler.sample(system, wifi);
    }
};

} // namespace

TEST_F(NativeSystemSamplerTest, FirstPassReadsTheSlowSourcesAndTheSecondTheCPU)
{
    // With no earlier counters to subtract, this pass gives no CPU figures, yet it still clears
    // that family. An absent battery is a value of 0, not a missing key.
    const auto first = sampler.sample(true, true);
    EXPECT_EQ(first.time, clock.now());
    EXPECT_FALSE(first.values.contains("cpu.total"));
    EXPECT_EQ(first.clearPrefixes, prefixes({ "cpu.", "memory.", "load.", "storage.", "battery.", "wifi." }));
    EXPECT_EQ(first.values.at("storage.total"), 1000);
    EXPECT_EQ(first.volumeName, "Home");
    EXPECT_EQ(first.values.at("battery.present"), 0);
    EXPECT_EQ(first.values.at("load.2"), 0.125);

    // The four steps add up to 100 ticks, so one tick is one percent: 40 user and 10 system make
    // the total of 50, and the other 50 are idle.
    source.advance(30, 10, 50, 10);
    const auto second = after(5, true, true);
    EXPECT_DOUBLE_EQ(second.values.at("cpu.user"), 40);
    EXPECT_DOUBLE_EQ(second.values.at("cpu.system"), 10);
    EXPECT_DOUBLE_EQ(second.values.at("cpu.total"), 50);
    // Storage, battery and Wi-Fi were not due again: their families keep their figures.
    EXPECT_EQ(second.clearPrefixes, prefixes({ "cpu.", "memory.", "load." }));
    EXPECT_FALSE(second.volumeName);
}

TEST_F(NativeSystemSamplerTest, CPUNeedsAShortIntervalAndGrowingCounters)
{
    sampler.sample(true, false);
    source.advance(1, 1, 1, 1);
    // After a sleep of 15 s or more the pass has no CPU figures, but refreshes the counters.
    EXPECT_FALSE(after(15).values.contains("cpu.total"));
    source.advance(1, 1, 1, 1);
    // Measured from the first pass the interval would be 20 s, too long for figures; they appear
    // because the 15 s pass became the new starting point.
    EXPECT_TRUE(after(5).values.contains("cpu.total"));
    // A counter that went backwards (a wrapped or reset source) gives nothing for that pass.
    (*source.ticks)[CPUCounters::idle] -= 10;
    EXPECT_FALSE(after(5).values.contains("cpu.total"));
    // Idle is still 9 below its value before the drop, so figures here show that the lower
    // counters were taken as the new base.
    source.advance(1, 1, 1, 1);
    EXPECT_TRUE(after(5).values.contains("cpu.total"));
    // An unreadable /proc/stat keeps the previous counters.
    const auto kept = source.ticks;
    source.ticks.reset();
    EXPECT_FALSE(after(5).values.contains("cpu.total"));
    source.ticks = kept;
    source.advance(1, 1, 1, 1);
    // The kept counters are 10 s old by now, still within the limit.
    EXPECT_TRUE(after(5).values.contains("cpu.total"));
}

TEST_F(NativeSystemSamplerTest, SlowSourcesComeDueOnTheirOwnCadence)
{
    sampler.sample(true, true);
    after(14, true, true);
    EXPECT_EQ(source.radioReads, 1);
    after(1, true, true); // 15 s: Wi-Fi
    EXPECT_EQ(source.radioReads, 2);
    // The clock stands at 59 s here, one short of the battery's interval.
    after(44, true, false);
    EXPECT_EQ(source.supplyReads, 1);
    after(1, true, false); // 60 s: battery
    EXPECT_EQ(source.supplyReads, 2);
    after(239, true, false); // 299 s
    EXPECT_EQ(source.volumeReads, 1);
    after(1, true, false); // 300 s
    EXPECT_EQ(source.volumeReads, 2);

    // A failed read still moves the date: the family is cleared and retried one interval later.
    source.volume.reset();
    const auto failed = after(300);
    EXPECT_NE(
        std::find(failed.clearPrefixes.begin(), failed.clearPrefixes.end(), "storage."), failed.clearPrefixes.end());
    EXPECT_FALSE(failed.values.contains("storage.total"));
    EXPECT_FALSE(failed.volumeName);
    EXPECT_EQ(source.volumeReads, 3);

    sampler.reset();
    // Only one second has passed since the last volume read, so the fourth read shows that a reset
    // forgets the due dates.
    const auto again = after(1, true, true);
    EXPECT_EQ(source.volumeReads, 4);
    EXPECT_FALSE(again.values.contains("cpu.total"));
}

TEST_F(NativeSystemSamplerTest, FlagsSelectTheFamilies)
{
    source.radio = RadioReading { -60, -90, 300, 36 };
    const auto wifiOnly = sampler.sample(false, true);
    EXPECT_EQ(wifiOnly.clearPrefixes, prefixes({ "wifi." }));
    EXPECT_EQ(wifiOnly.values.size(), 5u);
    EXPECT_EQ(source.volumeReads, 0);
    EXPECT_EQ(after(1, false, true).clearPrefixes, prefixes({}));
    // By 61 s the Wi-Fi is due again, but a family whose flag is off is neither read nor cleared.
    const auto nothing = after(60, false, false);
    EXPECT_TRUE(nothing.values.empty());
    EXPECT_TRUE(nothing.clearPrefixes.empty());
}

TEST_F(NativeSystemSamplerTest, MemoryFamilyFromMemInfo)
{
    source.memory = MemInfo {
        { "MemTotal", 1000 },
        { "MemFree", 100 },
        { "MemAvailable", 80 },
        { "Active(anon)", 200 },
        { "Inactive(anon)", 50 },
        { "Active(file)", 300 },
        { "Inactive(file)", 100 },
        { "Unevictable", 1 },
        { "SUnreclaim", 2 },
        { "KernelStack", 3 },
        { "PageTables", 4 },
        { "SwapTotal", 500 },
        { "SwapFree", 200 },
    };
    const auto snapshot = sampler.sample(true, false);
    // In use 920 (MemTotal − MemAvailable): 10 wired, the rest held by applications.
    EXPECT_EQ(snapshot.values.at("memory.active"), 910);
    // File pages, 300 + 100. They lie outside the split of physical memory, where 910 active, 10
    // wired (1 + 2 + 3 + 4) and 80 free already make 1000.
    EXPECT_EQ(snapshot.values.at("memory.inactive"), 400);
    EXPECT_EQ(snapshot.values.at("memory.wired"), 10);
    EXPECT_EQ(snapshot.values.at("memory.compressed"), 0);
    EXPECT_EQ(snapshot.values.at("memory.free"), 80);
    EXPECT_EQ(snapshot.values.at("memory.physical"), 1000);
    EXPECT_EQ(snapshot.values.at("memory.swap"), 300);
    // No pressure-stall figures: 8 % available is a warning.
    EXPECT_EQ(snapshot.values.at("memory.pressureLevel"), 2);
}
