/*
 * Collects the machine's figures: processor, memory, pressure, load, home volume, power supplies
 * and Wi-Fi. The three /proc records are read relative to one folder descriptor into one shared
 * buffer, and their text is parsed before the next read can overwrite it. The other figures come
 * from system calls or from files and folders opened afresh at each call. A figure that cannot be
 * had is returned as no value, so one failing source leaves the others usable.
 */
#include "Platform/Linux/LinuxMachineSource.h"

#include <algorithm>
#include <cstdlib>

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Text.h"
#include "Platform/Linux/ProcFile.h"
#include "Platform/Linux/ProcStat.h"
#include "Platform/Linux/ProcTextFormats.h"
#include "Platform/Linux/WirelessLink.h"
#include "SystemCore/MachineFigures.h"

namespace tallyvane {

namespace {

constexpr std::size_t kMaxProcStat = 1024 * 1024; // a line per CPU: thousands of CPUs fit
constexpr std::size_t kMaxMemInfo = 64 * 1024;
constexpr std::size_t kMaxPressure = 4096;
constexpr std::size_t kMaxMountInfo = 4 * 1024 * 1024;
constexpr std::size_t kMaxAttribute = 4096;
constexpr std::size_t kMaxPowerSupplies = 64;

// A relative or empty HOME is passed over for the password database, and "/" is the last resort,
// so the volume query has a path to ask about.
std::filesystem::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

// sysfs ends its values with a newline, which is trimmed here: "Discharging\n" becomes
// "Discharging".
std::optional<std::string> attribute(const std::filesystem::path& folder, const char* name)
{
    const auto text = AppFiles::readBytes(folder / name, kMaxAttribute);
    if (!text)
        return std::nullopt;
    return std::string(Text::trimmed(*text));
}

// Text that is no integer gives no value, just as a missing file does. The kernel's unit is kept;
// nothing is scaled here.
std::optional<double> number(const std::filesystem::path& folder, const char* name)
{
    const auto text = attribute(folder, name);
    if (!text)
        return std::nullopt;
    const auto value = Text::integer<std::int64_t>(*text);
    return value ? std::optional<double>(double(*value)) : std::nullopt;
}

// A missing attribute stays without a value instead of becoming false, so "not reported" and "0"
// remain distinct.
std::optional<bool> flag(const std::filesystem::path& folder, const char* name)
{
    const auto value = number(folder, name);
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

} // namespace

LinuxMachineSource::LinuxMachineSource()
    : LinuxMachineSource(Paths {})
{
}

// m_paths has to be declared before m_proc, whose initializer opens m_paths.proc. The record names
// are relative to that descriptor, so they carry no leading slash.
LinuxMachineSource::LinuxMachineSource(Paths paths)
    : m_paths(std::move(paths))
    , m_proc(::open(m_paths.proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    , m_stat("stat", kMaxProcStat)
    , m_memInfo("meminfo", kMaxMemInfo)
    , m_pressure("pressure/memory", kMaxPressure)
{
    if (m_paths.home.empty())
        m_paths.home = homeFolder();
}

std::optional<CPUCounters::Ticks> LinuxMachineSource::cpuTicks()
{
    const auto text = m_stat.read(m_proc.get(), m_buffer);
    return text ? ProcStat::cpuTicks(*text) : std::nullopt;
}

std::optional<MemInfo> LinuxMachineSource::memInfo()
{
    const auto text = m_memInfo.read(m_proc.get(), m_buffer);
    if (!text)
        return std::nullopt;
    // Only what the figures read: the rest would be stored to be thrown away.
    auto info = ProcTextFormats::memInfo(*text, MachineFigures::kMemInfoFields);
    // With none of the wanted fields found, the table counts as unreadable rather than as a
    // machine with no memory.
    if (info.empty())
        return std::nullopt;
    return info;
}

std::optional<PressureStall> LinuxMachineSource::memoryPressure()
{
    const auto text = m_pressure.read(m_proc.get(), m_buffer);
    return text ? ProcTextFormats::pressure(*text) : std::nullopt;
}

std::optional<std::array<double, 3>> LinuxMachineSource::loadAverages()
{
    std::array<double, 3> load {};
    // getloadavg may deliver fewer samples than asked for; a partial set is dropped so that no
    // zero passes for a measured load.
    if (::getloadavg(load.data(), 3) != 3)
        return std::nullopt;
    return load;
}

std::optional<VolumeReading> LinuxMachineSource::homeVolume()
{
    struct statvfs about { };
    if (::statvfs(m_paths.home.c_str(), &about) != 0)
        return std::nullopt;
    VolumeReading volume;
    // Block counts are in units of f_frsize: 1,000,000 blocks of 4096 make 4,096,000,000 bytes.
    // Widening before the multiplication avoids overflow where the count type has 32 bits.
    // f_bavail leaves out the blocks reserved for root.
    volume.total = std::uint64_t(about.f_blocks) * about.f_frsize;
    volume.available = std::uint64_t(about.f_bavail) * about.f_frsize;
    volume.availableForImportant = volume.available;
    if (const auto table = AppFiles::readBytes(m_paths.proc / "self/mountinfo", kMaxMountInfo)) {
        std::error_code error;
        // The mount table lists resolved paths, so a home reached through a symbolic link must be
        // resolved before it is matched. If that fails, the path is used as given.
        const auto home = std::filesystem::canonical(m_paths.home, error);
        const auto mounts = ProcTextFormats::mountInfo(*table);
        if (const auto mount = ProcTextFormats::mountHolding(mounts, (error ? m_paths.home : home).string())) {
            // Sources such as "tmpfs" are not device paths and have no label; the mount point is
            // the name then. Without a readable mount table the sizes are still returned.
            const auto label = mount->source.starts_with('/') ? labelOf(mount->source) : std::nullopt;
            volume.name = label ? *label : mount->mountPoint;
        }
    }
    return volume;
}

std::optional<std::string> LinuxMachineSource::labelOf(const std::filesystem::path& device) const
{
    std::error_code error;
    const auto target = std::filesystem::canonical(device, error);
    if (error)
        return std::nullopt;
    for (const auto& entry : std::filesystem::directory_iterator(m_paths.diskLabels, error)) {
        std::error_code linkError;
        // Both sides are resolved because the label entry and the device path may be different
        // links to the same node.
        if (std::filesystem::canonical(entry.path(), linkError) == target && !linkError) {
            // udev escapes characters such as "/" and space as "\x2f", "\x20".
            std::string name;
            const auto raw = entry.path().filename().string();
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw.compare(i, 2, "\\x") == 0 && i + 4 <= raw.size()) {
                    if (const auto byte = std::strtoul(raw.substr(i + 2, 2).c_str(), nullptr, 16); byte > 0) {
                        name += char(byte);
                        // Three here and one from the loop step over the four characters:
                        // "My\x20Disk" becomes "My Disk". An escape that yields zero is copied as
                        // it stands.
                        i += 3;
                        continue;
                    }
                }
                name += raw[i];
            }
            return name;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<PowerSupply>> LinuxMachineSource::powerSupplies()
{
    std::error_code error;
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(m_paths.sys / "class/power_supply", error)) {
        if (folders.size() == kMaxPowerSupplies)
            break;
        folders.push_back(entry.path());
    }
    // A folder that cannot be opened gives no value, while an empty one gives an empty list: a
    // machine without power supplies.
    if (error)
        return std::nullopt;
    // Directory order is unspecified; sorting by path keeps the supplies in a stable order between
    // calls.
    std::sort(folders.begin(), folders.end());
    std::vector<PowerSupply> supplies;
    for (const auto& folder : folders) {
        PowerSupply supply;
        supply.type = attribute(folder, "type").value_or("");
        supply.scope = attribute(folder, "scope");
        supply.present = flag(folder, "present");
        supply.online = flag(folder, "online");
        supply.status = attribute(folder, "status");
        supply.capacity = number(folder, "capacity");
        // Batteries commonly report either energy or charge, so both sets are read and the absent
        // ones stay without a value.
        supply.energyNow = number(folder, "energy_now");
        supply.energyFull = number(folder, "energy_full");
        supply.powerNow = number(folder, "power_now");
        supply.chargeNow = number(folder, "charge_now");
        supply.chargeFull = number(folder, "charge_full");
        supply.currentNow = number(folder, "current_now");
        supplies.push_back(std::move(supply));
    }
    return supplies;
}

std::optional<RadioReading> LinuxMachineSource::wifi()
{
    const auto link = WirelessLinks::read(m_paths.sys / "class/net", m_paths.proc / "net/wireless");
    if (!link)
        return std::nullopt;
    // The values are passed by position, so their order must follow that of RadioReading.
    return RadioReading { link->signal, link->noise, link->transmitRate, link->channel };
}

} // namespace tallyvane
