#include "Platform/Linux/InterfaceCounterReader.h"

#include <charconv>

#include <net/if.h>
#include <unistd.h>

#include "MeterCore/AppFiles.h"
#include "Platform/Linux/ProcNetDev.h"

namespace tallyvane {

namespace {

// A few hundred bytes per interface; ProcNetDev::parse caps the entries as well.
constexpr std::size_t kMaxTableBytes = 1 << 20;
// sysfs reports every attribute as one page long.
constexpr std::size_t kMaxFlagsBytes = 4096;

// The interface flags sysfs shows as "0x1003"; no value when unreadable.
std::optional<unsigned> interfaceFlags(const std::filesystem::path& file)
{
    const auto text = AppFiles::readBytes(file, kMaxFlagsBytes);
    if (!text || !text->starts_with("0x"))
        return std::nullopt;
    unsigned flags = 0;
    const char* begin = text->data() + 2;
    const char* end = text->data() + text->size();
    const auto [at, error] = std::from_chars(begin, end, flags, 16);
    if (error != std::errc() || at == begin)
        return std::nullopt;
    return flags;
}

} // namespace

InterfaceCounterReader::InterfaceCounterReader(std::filesystem::path procNetDev, std::filesystem::path sysClassNet)
    : m_procNetDev(std::move(procNetDev))
    , m_sysClassNet(std::move(sysClassNet))
{
}

std::optional<std::string> InterfaceCounterReader::readTable() const
{
    return AppFiles::readBytes(m_procNetDev, kMaxTableBytes);
}

std::optional<std::vector<InterfaceCounters>> InterfaceCounterReader::read() const
{
    const auto table = readTable();
    if (!table)
        return std::nullopt;
    std::vector<InterfaceCounters> interfaces;
    for (auto& entry : ProcNetDev::parse(*table)) {
        // The parser only passes names that are safe as one path component.
        const auto folder = m_sysClassNet / entry.name;
        const auto flags = interfaceFlags(folder / "flags");
        if (!flags)
            continue; // gone between the two reads
        const bool physical = ::access((folder / "device").c_str(), F_OK) == 0;
        interfaces.push_back({ std::move(entry.name), (*flags & IFF_UP) != 0, (*flags & IFF_LOOPBACK) != 0, physical,
            entry.received, entry.sent });
    }
    return interfaces;
}

} // namespace tallyvane
