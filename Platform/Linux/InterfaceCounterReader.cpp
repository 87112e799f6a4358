#include "Platform/Linux/InterfaceCounterReader.h"

#include <charconv>

#include <fcntl.h>
#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/DefaultRoutes.h"
#include "Platform/Linux/ProcFile.h"
#include "Platform/Linux/ProcNetDev.h"

namespace tallyvane {

namespace {

// A few hundred bytes per interface or route; ProcNetDev::parse caps the entries as well.
constexpr std::size_t kMaxTableBytes = 1 << 20;
// sysfs reports every attribute as one page long.
constexpr std::size_t kMaxFlagsBytes = 4096;

// A regular file opened for reading again and again; a FIFO in its place neither blocks nor counts.
FileDescriptor openKept(const std::filesystem::path& file)
{
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    struct stat info { };
    if (fd.get() >= 0 && (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)))
        fd.reset();
    return fd;
}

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

// The text of a kernel table kept open in `kept`, read from its start; opened again once when the
// kept file fails. No value when it cannot be read or is empty.
std::optional<std::string_view> readKept(FileDescriptor& kept, const std::filesystem::path& file, std::string& buffer)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (kept.get() < 0)
            kept.reset(openKept(file).release());
        if (kept.get() < 0)
            return std::nullopt;
        // A kernel file hands its text over in parts: read from the start until the end.
        if (::lseek(kept.get(), 0, SEEK_SET) == 0) {
            const auto text = ProcFile::readOpen(kept.get(), buffer, kMaxTableBytes);
            if (text && !text->empty())
                return text;
        }
        kept.reset();
    }
    return std::nullopt;
}

} // namespace

InterfaceCounterReader::InterfaceCounterReader(std::filesystem::path procNetDev, std::filesystem::path sysClassNet)
    : m_procNetDev(std::move(procNetDev))
    , m_sysClassNet(std::move(sysClassNet))
{
}

std::optional<std::string_view> InterfaceCounterReader::tableText() const
{
    return readKept(m_table, m_procNetDev, m_text);
}

std::set<std::string> InterfaceCounterReader::defaultRoutes() const
{
    // The routing tables sit beside the counters; a machine without IPv6 has no ipv6_route.
    const auto folder = m_procNetDev.parent_path();
    std::set<std::string> names;
    if (const auto text = readKept(m_routes, folder / "route", m_routesText))
        names = DefaultRoutes::fromIPv4Table(*text);
    if (const auto text = readKept(m_routes6, folder / "ipv6_route", m_routesText))
        names.merge(DefaultRoutes::fromIPv6Table(*text));
    return names;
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
    found.flags.reset(openKept(folder / "flags").release());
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
    const auto routed = defaultRoutes();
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
