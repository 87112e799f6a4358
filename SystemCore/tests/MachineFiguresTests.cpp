/*
 * Checks the pure functions that turn raw machine readings into named figures: memory and swap,
 * memory pressure, battery and Wi-Fi. Most tests are tables of an input and the result expected
 * for it, with many entries placed right at a threshold or with a field missing. The shared rule
 * they check is that a figure which cannot be known is absent from the result, while 0 is kept for
 * a real zero.
 */
#include <gtest/gtest.h>

#include "SystemCore/MachineFigures.h"
#include "SystemCore/tests/MeasuredMemory.h"

using namespace tallyvane;
namespace MF = tallyvane::MachineFigures;

TEST(MachineFigures, MemoryNeedsEveryFieldButZswap)
{
    // 8 − 2 = 6 are in use, enough for the Zswap of 1 to show uncut.
    MemInfo info {
        { "MemTotal", 8 },
        { "MemAvailable", 2 },
        { "Active(file)", 1 },
        { "Inactive(file)", 1 },
        { "Unevictable", 1 },
        { "SUnreclaim", 1 },
        { "KernelStack", 1 },
        { "PageTables", 1 },
        { "Zswap", 1 },
    };
    EXPECT_EQ(MF::memory(info).at("memory.compressed"), 1);
    info.erase("Zswap");
    // A missing Zswap reads as 0, unlike the other fields, because not every kernel reports it.
    EXPECT_EQ(MF::memory(info).at("memory.compressed"), 0);
    for (const auto* field : { "KernelStack", "MemAvailable" }) {
        // Each round removes one field from a fresh copy, and the result must be empty as a whole,
        // not just short of one figure.
        auto short_ = info;
        short_.erase(field);
        EXPECT_TRUE(MF::memory(short_).empty()) << field;
    }
    // Without the swap fields there is no answer. With more free than total, 10 − 12 must give 0
    // and not wrap around as an unsigned number.
    EXPECT_FALSE(MF::swapUsed(info));
    info.insert({ "SwapTotal", 10 });
    info.insert({ "SwapFree", 12 });
    EXPECT_EQ(MF::swapUsed(info), 0);
}

TEST(MachineFigures, MemoryKindsAddUpToWhatFreeCallsUsed)
{
    // The measured reading: wired + compressed + active is MemTotal − MemAvailable, and with the
    // available memory the kinds fill MemTotal; the file pages are their own figure.
    const auto values = MF::memory(MeasuredMemory::info);
    // The kernel counts in KiB, hence the factor of 1024.
    const double wired = (21'144 + 46'660 + 4'124 + 16'228) * 1024.0;
    EXPECT_DOUBLE_EQ(values.at("memory.wired"), wired);
    EXPECT_DOUBLE_EQ(values.at("memory.compressed"), 0);
    // Active memory is not read from a field: it is what remains of the memory in use after the
    // other kinds.
    EXPECT_DOUBLE_EQ(values.at("memory.active"), MeasuredMemory::kUsedBytes - wired);
    EXPECT_DOUBLE_EQ(values.at("memory.free"), 20'048'760 * 1024.0);
    EXPECT_DOUBLE_EQ(values.at("memory.inactive"), (1'713'564 + 1'157'668) * 1024.0);
    EXPECT_DOUBLE_EQ(values.at("memory.physical"), MeasuredMemory::kTotalBytes);

    // Kernel memory or Zswap beyond what is in use is cut to it, so no kind goes negative; an
    // available figure above the total (never seen, but nothing stops it) leaves nothing in use.
    struct Case {
        std::uint64_t available, kernel, zswap;
        double active, wired, compressed, free;
    };
    // Kernel memory is served first, then Zswap, and active gets the rest. With 88 of 100
    // available, 12 are in use: 10 wired, 2 of the 5 Zswap, 0 active. With 95 available only 5 are
    // in use, so the kernel's 10 is cut to 5 and nothing remains for the others. With 120
    // available, free is held at the total of 100.
    for (const auto& c : std::vector<Case> {
             { 60, 10, 5, 25, 10, 5, 60 },
             { 95, 10, 5, 0, 5, 0, 95 },
             { 88, 10, 5, 0, 10, 2, 88 },
             { 120, 10, 5, 0, 0, 0, 100 },
         }) {
        // The fields at 0 have to be present, as a missing one would empty the whole result.
        const MemInfo info { { "MemTotal", 100 }, { "MemAvailable", c.available }, { "Active(file)", 0 },
            { "Inactive(file)", 0 }, { "Unevictable", 0 }, { "SUnreclaim", c.kernel }, { "KernelStack", 0 },
            { "PageTables", 0 }, { "Zswap", c.zswap } };
        const auto split = MF::memory(info);
        EXPECT_EQ(split.at("memory.active"), c.active) << c.available;
        EXPECT_EQ(split.at("memory.wired"), c.wired) << c.available;
        EXPECT_EQ(split.at("memory.compressed"), c.compressed) << c.available;
        EXPECT_EQ(split.at("memory.free"), c.free) << c.available;
    }
}

TEST(MachineFigures, PressureLevel)
{
    const MemInfo plenty { { "MemTotal", 1000 }, { "MemAvailable", 500 } };
    struct Case {
        std::optional<PressureStall> stall;
        std::optional<MemInfo> info;
        std::optional<int> level;
    };
    // The first stall figure gives level 2 from 10 and level 4 from 40; the second gives level 4
    // from 5 on its own. Without stall figures the available share decides: 100 of 1000 is still
    // normal, 99 is a warning and 49 critical. A total of 0 gives no level, since no share can be
    // taken of it.
    const Case cases[] = {
        { PressureStall { 0, 0 }, std::nullopt, 1 },
        { PressureStall { 9.99, 4.99 }, std::nullopt, 1 },
        { PressureStall { 10, 0 }, std::nullopt, 2 },
        { PressureStall { 39.9, 4.9 }, std::nullopt, 2 },
        { PressureStall { 40, 0 }, std::nullopt, 4 },
        { PressureStall { 0, 5 }, std::nullopt, 4 },
        // Pressure-stall figures win over a low MemAvailable.
        { PressureStall { 0, 0 }, MemInfo { { "MemTotal", 1000 }, { "MemAvailable", 10 } }, 1 },
        { std::nullopt, plenty, 1 },
        { std::nullopt, MemInfo { { "MemTotal", 1000 }, { "MemAvailable", 100 } }, 1 },
        { std::nullopt, MemInfo { { "MemTotal", 1000 }, { "MemAvailable", 99 } }, 2 },
        { std::nullopt, MemInfo { { "MemTotal", 1000 }, { "MemAvailable", 49 } }, 4 },
        { std::nullopt, MemInfo { { "MemTotal", 0 }, { "MemAvailable", 0 } }, std::nullopt },
        { std::nullopt, MemInfo { { "MemTotal", 1000 } }, std::nullopt },
        { std::nullopt, std::nullopt, std::nullopt },
    };
    // In a failure message, -1 marks the cases without stall figures.
    for (const auto& c : cases)
        EXPECT_EQ(MF::pressureLevel(c.stall, c.info), c.level) << (c.stall ? c.stall->someAvg10 : -1);
}

namespace {

// Starts as the machine's own battery, present and without a scope; energy, charge and power stay
// unset until a test needs them.
PowerSupply battery(std::string status, std::optional<double> capacity)
{
    PowerSupply supply;
    supply.type = "Battery";
    supply.present = true;
    supply.status = std::move(status);
    supply.capacity = capacity;
    return supply;
}

PowerSupply adapter(bool online)
{
    PowerSupply supply;
    supply.type = "Mains";
    supply.online = online;
    return supply;
}

} // namespace

TEST(MachineFigures, Battery)
{
    auto discharging = battery("Discharging", 55);
    // 30,000,000 ÷ 10,000,000 is 3 hours, the 180 minutes expected below.
    discharging.energyNow = 30'000'000; // µWh
    discharging.powerNow = 10'000'000; // µW: three hours
    auto mouse = battery("Discharging", 80);
    // The scope alone sets this apart from the machine's battery; type, presence and status are
    // the same.
    mouse.scope = "Device";
    auto overfull = battery("Full", std::nullopt);
    // 5200 of 5000 would be 104%. There is no capacity to use instead, so the charge has to come
    // from these two and be capped.
    overfull.chargeNow = 5200;
    overfull.chargeFull = 5000;
    auto noMaximum = battery("Charging", std::nullopt);
    // A maximum of 0 must not be divided by; the charge is then left out while the other figures
    // stay.
    noMaximum.energyNow = 10;
    noMaximum.energyFull = 0;
    auto removed = battery("Unknown", 40);
    removed.present = false;
    // The copy keeps its energy and power, so the minutes missing from its case are withheld on
    // purpose and not for lack of data.
    auto onAdapter = discharging;
    onAdapter.status = "Not charging";

    struct Case {
        const char* why;
        std::vector<PowerSupply> supplies;
        MF::Values values;
        std::optional<std::string> state;
    };
    // An adapter entry decides whether power is external; with none, as in the "Full" case, the
    // status does. Without a battery that counts, only `battery.present` is given, even if an
    // adapter is listed. Where a second battery follows, the minutes of the first must not survive
    // beside the charge of the second.
    const Case cases[] = {
        { "no battery", {}, { { "battery.present", 0 } }, std::nullopt },
        { "a mouse is not the machine's battery", { mouse, adapter(false) }, { { "battery.present", 0 } },
            std::nullopt },
        { "a removed battery", { removed }, { { "battery.present", 0 } }, std::nullopt },
        { "on battery with time to empty", { adapter(false), discharging },
            { { "battery.present", 1 }, { "battery.charge", 55 }, { "battery.external", 0 }, { "battery.charging", 0 },
                { "battery.minutes", 180 } },
            "On battery" },
        { "on the adapter no time to empty is stored", { adapter(true), onAdapter },
            { { "battery.present", 1 }, { "battery.charge", 55 }, { "battery.external", 1 },
                { "battery.charging", 0 } },
            "External power" },
        { "charge above the maximum reads 100; no adapter entry: the status tells", { overfull },
            { { "battery.present", 1 }, { "battery.charge", 100 }, { "battery.external", 1 },
                { "battery.charging", 0 } },
            "External power" },
        { "a maximum of 0 gives no charge", { adapter(true), noMaximum },
            { { "battery.present", 1 }, { "battery.external", 1 }, { "battery.charging", 1 } }, "Charging" },
        { "a later battery overwrites an earlier one", { adapter(false), discharging, battery("Discharging", 20) },
            { { "battery.present", 1 }, { "battery.charge", 20 }, { "battery.external", 0 },
                { "battery.charging", 0 } },
            "On battery" },
    };
    for (const auto& c : cases) {
        const auto result = MF::battery(c.supplies);
        // The whole map is compared, so a figure too many fails as well as a missing one.
        EXPECT_EQ(result.values, c.values) << c.why;
        EXPECT_EQ(result.state, c.state) << c.why;
    }
}

TEST(MachineFigures, WiFi)
{
    struct Case {
        RadioReading radio;
        MF::Values values;
    };
    // The columns are signal, noise, rate and channel. The ratio is signal less noise: −60 − (−92)
    // = 32. A noise of 0 means unknown and removes only noise and ratio. A signal that is 0 or
    // missing removes everything, and so does a rate of 0, although a missing rate does not.
    const Case cases[] = {
        { { -60, -92, 866.7, 44 },
            { { "wifi.rssi", -60 }, { "wifi.noise", -92 }, { "wifi.snr", 32 }, { "wifi.rate", 866.7 },
                { "wifi.channel", 44 } } },
        { { -60, 0, 54, 6 }, { { "wifi.rssi", -60 }, { "wifi.rate", 54 }, { "wifi.channel", 6 } } },
        { { 0, -90, 54, 6 }, {} },
        { { -60, -90, 0, 6 }, {} },
        { { std::nullopt, -90, 54, 6 }, {} },
        // /proc/net/wireless knows no rate: signal and noise still count.
        { { -70, -95, std::nullopt, std::nullopt },
            { { "wifi.rssi", -70 }, { "wifi.noise", -95 }, { "wifi.snr", 25 } } },
    };
    // In a failure message, 1 marks the missing signal, a value that no case here uses as one.
    for (const auto& c : cases)
        EXPECT_EQ(MF::wifi(c.radio), c.values) << c.radio.signal.value_or(1);
}
