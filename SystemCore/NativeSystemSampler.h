#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "MeterCore/CPUCounters.h"
#include "MeterCore/Clock.h"
#include "SystemCore/MachineSource.h"
#include "SystemCore/NativeSnapshot.h"

namespace tallyvane {

// Reads the whole machine in one pass. Between passes it keeps only the previous CPU counters and
// when each slow source (storage every 300 s, battery every 60 s, Wi-Fi every 15 s) last came due.
// Shared between threads: passes run one at a time behind the sampler's own mutex.
class NativeSystemSampler {
public:
    static constexpr double kVolumeInterval = 300;
    static constexpr double kBatteryInterval = 60;
    static constexpr double kWiFiInterval = 15;

    NativeSystemSampler(MachineSource& source, const Clock& clock);

    // Forgets the CPU counters and makes every slow source due at the next pass.
    void reset();

    // One pass. `includeSystem` selects CPU, memory, load, storage and battery; `includeWiFi` the
    // Wi-Fi figures. Never throws: a source that cannot be read contributes nothing.
    NativeSnapshot sample(bool includeSystem, bool includeWiFi);

private:
    void sampleCPU(NativeSnapshot& snapshot);
    void sampleMemory(NativeSnapshot& snapshot);
    void sampleLoad(NativeSnapshot& snapshot);
    void sampleStorage(NativeSnapshot& snapshot);
    void sampleBattery(NativeSnapshot& snapshot);
    void sampleWiFi(NativeSnapshot& snapshot);
    // Whether the slow source last due at `last` is due again; moves `last` when it is.
    static bool comesDue(Date& last, Date now, double interval);

    MachineSource& m_source;
    const Clock& m_clock;
    std::mutex m_mutex;
    std::optional<std::pair<CPUCounters::Ticks, Date>> m_previousCPU;
    Date m_lastVolume;
    Date m_lastBattery;
    Date m_lastWiFi;
};

} // namespace tallyvane
