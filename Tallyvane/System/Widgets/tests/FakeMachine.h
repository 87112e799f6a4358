#pragma once

#include <mutex>

#include "SystemCore/MachineSource.h"

namespace tallyvane {

// A machine whose figures the test sets: each CPU reading adds `busy` of every 1,000 ticks; memory
// as /proc/meminfo would give it; the power supplies and the Wi-Fi link the test sets (none at first).
class FakeMachine final : public MachineSource {
public:
    std::optional<CPUCounters::Ticks> cpuTicks() override
    {
        std::lock_guard lock(m_mutex);
        m_ticks[CPUCounters::user] += busy;
        m_ticks[CPUCounters::idle] += 1000 - busy;
        return m_ticks;
    }
    std::optional<MemInfo> memInfo() override
    {
        std::lock_guard lock(m_mutex);
        return info;
    }
    std::optional<PressureStall> memoryPressure() override
    {
        std::lock_guard lock(m_mutex);
        return stall;
    }
    std::optional<std::array<double, 3>> loadAverages() override { return std::array { 1.0, 1.0, 1.0 }; }
    std::optional<VolumeReading> homeVolume() override
    {
        std::lock_guard lock(m_mutex);
        return volume;
    }
    std::optional<std::vector<PowerSupply>> powerSupplies() override
    {
        std::lock_guard lock(m_mutex);
        return supplies;
    }
    std::optional<RadioReading> wifi() override
    {
        std::lock_guard lock(m_mutex);
        return radio;
    }

    void set(std::uint64_t busyTicks, PressureStall pressure)
    {
        std::lock_guard lock(m_mutex);
        busy = busyTicks;
        stall = pressure;
    }
    void setRadio(std::optional<RadioReading> link)
    {
        std::lock_guard lock(m_mutex);
        radio = link;
    }
    void setSupplies(std::vector<PowerSupply> list)
    {
        std::lock_guard lock(m_mutex);
        supplies = std::move(list);
    }

    static constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;
    std::uint64_t busy = 250;
    // 16 GiB: 10 in use (2 of it wired), 6 available (62.5 % used), about 1.2 GiB swapped.
    MemInfo info { { "MemTotal", 16 * kGiB }, { "MemFree", 4 * kGiB }, { "MemAvailable", 6 * kGiB },
        { "Active(anon)", 6 * kGiB }, { "Inactive(anon)", 2 * kGiB }, { "Active(file)", 1 * kGiB },
        { "Inactive(file)", 1 * kGiB }, { "Unevictable", 0 }, { "SUnreclaim", kGiB }, { "KernelStack", kGiB / 2 },
        { "PageTables", kGiB / 2 }, { "SwapTotal", 4 * kGiB }, { "SwapFree", 4 * kGiB - kGiB / 5 * 6 } };
    PressureStall stall { 0, 0 };
    std::optional<RadioReading> radio;
    std::vector<PowerSupply> supplies; // none: no battery
    std::optional<VolumeReading> volume = VolumeReading { "Home", 500'000'000'000, 19'900'000'000, 19'900'000'000 };

private:
    std::mutex m_mutex;
    CPUCounters::Ticks m_ticks { 0, 0, 0, 0 };
};

} // namespace tallyvane
