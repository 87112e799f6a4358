/*
 * Plays the machine for tests: each query returns a public field that the test can change between
 * calls. The volume, power supply and radio queries also raise a counter, even when they have
 * nothing to return, so a test can check how often they were asked.
 */
#pragma once

#include "SystemCore/MachineSource.h"

namespace tallyvane::fixtures {

// A machine whose every figure a test sets; counts how often the slow sources are asked.
struct FakeMachineSource final : MachineSource {
    std::optional<CPUCounters::Ticks> ticks = CPUCounters::Ticks { 100, 50, 800, 50 };
    std::optional<MemInfo> memory;
    std::optional<PressureStall> stall;
    std::optional<std::array<double, 3>> load = std::array<double, 3> { 0.5, 0.25, 0.125 };
    std::optional<VolumeReading> volume = VolumeReading { "Home", 1000, 400, 400 };
    // An empty list means a machine without supplies, which differs from no answer at all.
    std::optional<std::vector<PowerSupply>> supplies = std::vector<PowerSupply> {};
    std::optional<RadioReading> radio;
    int volumeReads = 0;
    int supplyReads = 0;
    int radioReads = 0;

    std::optional<CPUCounters::Ticks> cpuTicks() override { return ticks; }
    std::optional<MemInfo> memInfo() override { return memory; }
    std::optional<PressureStall> memoryPressure() override { return stall; }
    std::optional<std::array<double, 3>> loadAverages() override { return load; }
    std::optional<VolumeReading> homeVolume() override
    {
        ++volumeReads;
        return volume;
    }
    std::optional<std::vector<PowerSupply>> powerSupplies() override
    {
        ++supplyReads;
        return supplies;
    }
    std::optional<RadioReading> wifi() override
    {
        ++radioReads;
        return radio;
    }

    // Every counter moves on by the given ticks.
    void advance(std::uint64_t user, std::uint64_t system, std::uint64_t idle, std::uint64_t nice)
    {
        // `ticks` must hold a value here. In the order user, system, idle, nice, advance(10, 0,
        // 90, 0) takes the defaults to 110, 50, 890, 50.
        auto& t = *ticks;
        t = { t[0] + user, t[1] + system, t[2] + idle, t[3] + nice };
    }
};

} // namespace tallyvane::fixtures
