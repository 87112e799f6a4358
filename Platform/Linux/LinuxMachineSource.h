#pragma once

#include <filesystem>
#include <string>

#include "MeterCore/FileDescriptor.h"
#include "Platform/Linux/ProcFile.h"
#include "SystemCore/MachineSource.h"

namespace tallyvane {

// The whole machine from the kernel: /proc/stat, /proc/meminfo, /proc/pressure/memory,
// getloadavg, statvfs of the home folder with its label from /dev/disk/by-label,
// /sys/class/power_supply and the Wi-Fi link (nl80211, /proc/net/wireless). The folders are
// parameters so tests can point them at fixtures. The files read every pass stay open between
// passes. Not shared between threads (it reuses a buffer).
class LinuxMachineSource final : public MachineSource {
public:
    struct Paths {
        std::filesystem::path proc = "/proc";
        std::filesystem::path sys = "/sys";
        std::filesystem::path diskLabels = "/dev/disk/by-label";
        std::filesystem::path home; // empty: $HOME, else the user's home from the password database
    };

    LinuxMachineSource();
    explicit LinuxMachineSource(Paths paths);

    std::optional<CPUCounters::Ticks> cpuTicks() override;
    // The fields the machine figures read (MachineFigures::kMemInfoFields), no others.
    std::optional<MemInfo> memInfo() override;
    std::optional<PressureStall> memoryPressure() override;
    std::optional<std::array<double, 3>> loadAverages() override;
    std::optional<VolumeReading> homeVolume() override;
    std::optional<std::vector<PowerSupply>> powerSupplies() override;
    std::optional<RadioReading> wifi() override;

    // The label of the file system on `device` ("/dev/nvme0n1p2"), from the links in the label folder.
    std::optional<std::string> labelOf(const std::filesystem::path& device) const;

private:
    Paths m_paths;
    FileDescriptor m_proc;
    ProcFile::KeptRecord m_stat;
    ProcFile::KeptRecord m_memInfo;
    ProcFile::KeptRecord m_pressure;
    std::string m_buffer;
};

} // namespace tallyvane
