#include "Platform/Linux/InterfaceCounterReader.h"

#include <charconv>

#include <net/if.h>
#include <unistd.h>

#include "Platform/Linux/DefaultRoutes.h"
#include "Platform/Linux/ProcFile.h"
#include "Platform/Linux/ProcNetDev.h"

namespace tallyvane {

namespace {

// A few hundred bytes per interface; ProcNetDev::parse caps the entries as well.
constexpr std::size_t kMaxTableBytes = 1 << 20;
// sysfs reports every attribute as one page long.
constexpr std::size_t kMaxFlagsBytes = 4096;

// The interface flags sysfs shows as "0x1003"; no value when unreadable.
std::optional<unsigned> parseFlags(std::string_view text)
{
    if (!text.starts_with("0x"))
        return std::nullopt;
    unsigned flags = 0;
    const char* begin = text.data() + 2;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(begin, end, flags, 16);
    if (error != std::errc() || at == begin)
        return std::nullopt;
    return flags;
}

} // namespace

InterfaceCounterReader::InterfaceCounterReader(std::filesystem::path procNetDev, std::filesystem::path sysClassNet)
    : m_procNetDev(std::move(procNetDev))
    , m_sysClassNet(std::move(sysClassNet))
    // The routing tables sit beside the counters.
    , m_routes(m_procNetDev.parent_path())
{
}

std::optional<std::string_view> InterfaceCounterReader::tableText() const
{
    return ProcFile::readKept(m_table, m_procNetDev, m_text, kMaxTableBytes);
}

std::optional<std::string> InterfaceCounterReader::readTable() const
{
    const std::lock_guard lock(m_mutex);
    const auto text = tableText();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::size_t InterfaceCounterReader::factLookups() const
{
    const std::lock_guard lock(m_mutex);
    return m_factLookups;
}

InterfaceCounterReader::Interface InterfaceCounterReader::lookUp(const std::string& name) const
{
    ++m_factLookups;
    // The parser only passes names that are safe as one path component.
    const auto folder = m_sysClassNet / name;
    Interface found;
    found.flags.reset(ProcFile::openKept(folder / "flags").release());
    found.physical = ::access((folder / "device").c_str(), F_OK) == 0;
    return found;
}

std::optional<unsigned> InterfaceCounterReader::flags(const std::string& name, Interface& kept) const
{
    // A sysfs attribute comes whole in one read of a page.
    m_flagsText.resize(kMaxFlagsBytes);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (kept.flags.get() >= 0) {
            if (const auto read = ProcFile::rereadRecord(kept.flags.get(), m_flagsText))
                return parseFlags(*read);
        }
        // Gone, or gone and back under the same name since the facts were looked up.
        if (attempt == 0) {
            Interface again = lookUp(name);
            kept.flags.reset(again.flags.release());
            kept.physical = again.physical;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<InterfaceCounters>> InterfaceCounterReader::read() const
{
    const std::lock_guard lock(m_mutex);
    const auto table = tableText();
    if (!table)
        return std::nullopt;
    auto entries = ProcNetDev::parse(*table);
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto& entry : entries)
        names.push_back(entry.name);
    if (names != m_names) {
        std::map<std::string, Interface> interfaces;
        for (const auto& name : names)
            interfaces.emplace(name, lookUp(name));
        m_interfaces = std::move(interfaces);
        m_names = std::move(names);
    }
    const auto routed = m_routes.read();
    std::vector<InterfaceCounters> interfaces;
    for (auto& entry : entries) {
        Interface& kept = m_interfaces[entry.name];
        const auto flags = this->flags(entry.name, kept);
        if (!flags)
            continue; // gone between the two reads
        const bool wayOut = routed.contains(entry.name);
        interfaces.push_back({ std::move(entry.name), (*flags & IFF_UP) != 0, (*flags & IFF_LOOPBACK) != 0,
            kept.physical, entry.received, entry.sent, wayOut });
    }
    return interfaces;
}

} // namespace tallyvane
