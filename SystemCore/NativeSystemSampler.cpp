/*
 * Takes passes over a machine source and gathers each into one snapshot of keyed values. CPU,
 * memory and load are read at every system pass, while storage, battery and Wi-Fi wait until their
 * interval is over. CPU shares come from the difference between two passes, so the first one after
 * construction or a reset has none. A family's prefix is noted before its source is read: a failed
 * read thus clears old figures, whereas a source that is not yet due leaves them standing.
 */
#include "SystemCore/NativeSystemSampler.h"

#include <string_view>

#include "SystemCore/MachineFigures.h"
#include "SystemCore/MetricKeys.h"

namespace tallyvane {

namespace {

constexpr Date kDistantPast = Date::min();

void put(NativeSnapshot& snapshot, std::string_view key, double value)
{
    snapshot.values.insert_or_assign(std::string(key), value);
}

void merge(NativeSnapshot& snapshot, const MachineFigures::Values& values)
{
    for (const auto& [key, value] : values)
        snapshot.values.insert_or_assign(key, value);
}

} // namespace

NativeSystemSampler::NativeSystemSampler(MachineSource& source, const Clock& clock)
    : m_source(source)
    , m_clock(clock)
    , m_lastVolume(kDistantPast)
    , m_lastBattery(kDistantPast)
    , m_lastWiFi(kDistantPast)
{
}

void NativeSystemSampler::reset()
{
    // Keeps a reset from falling inside a pass, which would otherwise store its counters and due
    // times over the cleared ones.
    std::lock_guard lock(m_mutex);
    m_previousCPU.reset();
    m_lastVolume = m_lastBattery = m_lastWiFi = kDistantPast;
}

bool NativeSystemSampler::comesDue(Date& last, Date now, double interval)
{
    // Date::min() minus a real date would overflow; the distant past is always due.
    if (last != kDistantPast && (now - last).count() < interval)
        return false;
    // Moved before the source is read, so one that fails is not tried again until a full interval
    // has passed. A battery read at 100 s is skipped at 159 s and due at 160 s.
    last = now;
    return true;
}

NativeSnapshot NativeSystemSampler::sample(bool includeSystem, bool includeWiFi)
{
    std::lock_guard lock(m_mutex);
    NativeSnapshot snapshot;
    // One time serves the whole pass, both for the due checks and for the CPU interval.
    snapshot.time = m_clock.now();
    if (includeSystem) {
        for (const auto family : { MetricKeys::cpuFamily, MetricKeys::memoryFamily, MetricKeys::loadFamily })
            snapshot.clearPrefixes.emplace_back(family);
        sampleCPU(snapshot);
        sampleMemory(snapshot);
        sampleLoad(snapshot);
        if (comesDue(m_lastVolume, snapshot.time, kVolumeInterval))
            sampleStorage(snapshot);
        if (comesDue(m_lastBattery, snapshot.time, kBatteryInterval))
            sampleBattery(snapshot);
    }
    // The order matters: comesDue moves m_lastWiFi, so it must not run in a pass that leaves Wi-Fi
    // out.
    if (includeWiFi && comesDue(m_lastWiFi, snapshot.time, kWiFiInterval))
        sampleWiFi(snapshot);
    return snapshot;
}

void NativeSystemSampler::sampleCPU(NativeSnapshot& snapshot)
{
    const auto ticks = m_source.cpuTicks();
    // The previous counters stay, so the next successful pass measures across the longer gap.
    if (!ticks)
        return;
    if (m_previousCPU) {
        const double interval = (snapshot.time - m_previousCPU->second).count();
        if (const auto split = CPUCounters::userSystemSplit(m_previousCPU->first, *ticks, interval)) {
            put(snapshot, MetricKeys::cpuUser, split->user);
            put(snapshot, MetricKeys::cpuSystem, split->system);
            put(snapshot, MetricKeys::cpuTotal, split->user + split->system);
        }
    }
    // Stored even when no split came out, so the next pass starts from the newest counters.
    m_previousCPU = { *ticks, snapshot.time };
}

void NativeSystemSampler::sampleMemory(NativeSnapshot& snapshot)
{
    const auto info = m_source.memInfo();
    if (info) {
        merge(snapshot, MachineFigures::memory(*info));
        if (const auto swap = MachineFigures::swapUsed(*info))
            put(snapshot, MetricKeys::memorySwap, *swap);
    }
    // Stands outside the branch above because stall figures can give a level even when meminfo
    // could not be read.
    if (const auto level = MachineFigures::pressureLevel(m_source.memoryPressure(), info))
        put(snapshot, MetricKeys::memoryPressureLevel, *level);
}

void NativeSystemSampler::sampleLoad(NativeSnapshot& snapshot)
{
    const auto load = m_source.loadAverages();
    if (!load)
        return;
    put(snapshot, MetricKeys::load1, (*load)[0]);
    put(snapshot, MetricKeys::load5, (*load)[1]);
    put(snapshot, MetricKeys::load15, (*load)[2]);
}

void NativeSystemSampler::sampleStorage(NativeSnapshot& snapshot)
{
    snapshot.clearPrefixes.emplace_back(MetricKeys::storageFamily);
    const auto volume = m_source.homeVolume();
    if (!volume)
        return;
    snapshot.volumeName = volume->name;
    put(snapshot, MetricKeys::storageTotal, double(volume->total));
    put(snapshot, MetricKeys::storageRaw, double(volume->available));
    put(snapshot, MetricKeys::storageImportant, double(volume->availableForImportant));
}

void NativeSystemSampler::sampleBattery(NativeSnapshot& snapshot)
{
    snapshot.clearPrefixes.emplace_back(MetricKeys::batteryFamily);
    const auto supplies = m_source.powerSupplies();
    // An unreadable list leaves no battery keys, whereas an empty one goes on and yields
    // "battery.present" 0.
    if (!supplies)
        return;
    auto battery = MachineFigures::battery(*supplies);
    merge(snapshot, battery.values);
    snapshot.batteryState = std::move(battery.state);
}

void NativeSystemSampler::sampleWiFi(NativeSnapshot& snapshot)
{
    snapshot.clearPrefixes.emplace_back(MetricKeys::wifiFamily);
    // A reading that wifi() rejects merges an empty map, so it ends like a missing interface: the
    // family is cleared and nothing is added.
    if (const auto radio = m_source.wifi())
        merge(snapshot, MachineFigures::wifi(*radio));
}

} // namespace tallyvane
