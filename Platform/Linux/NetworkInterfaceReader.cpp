/*
 * Builds the list of IPv4 addresses from one getifaddrs snapshot, adding to each what sysfs and
 * the routing tables say about its interface. The list has one element per address, so an
 * interface with two addresses appears twice. read() loads the default routes once before its
 * loop, while the sysfs checks run per entry. The two folders are set in the constructor and never
 * change, so another tree can stand in for the real one.
 */
#include "Platform/Linux/NetworkInterfaceReader.h"

#include <array>
#include <charconv>
#include <memory>

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Utf8Text.h"
#include "Platform/Linux/DefaultRoutes.h"
#include "Platform/Linux/ProcNetDev.h"

namespace tallyvane {

namespace {

// sysfs reports every attribute as one page long.
constexpr std::size_t kMaxAttributeBytes = 4096;

bool isThere(const std::filesystem::path& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

// The address must be an IPv4 one, since the length passed is that of sockaddr_in; both callers
// check isIPv4 first. NI_NUMERICHOST asks for the digits, so no name server is queried.
std::optional<std::string> numericHost(const sockaddr* address)
{
    std::array<char, 1025> host {};
    if (::getnameinfo(address, sizeof(sockaddr_in), host.data(), host.size(), nullptr, 0, NI_NUMERICHOST) != 0)
        return std::nullopt;
    return Utf8Text::replacingInvalid(host.data());
}

using AddressList = std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)>;

// The pointer owns the whole chain and frees it through its head, so entries may be used only
// while it lives. A failed call gives a null pointer, for which the deleter does not run.
AddressList addressList()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        list = nullptr;
    return AddressList(list, &::freeifaddrs);
}

// getifaddrs may leave ifa_addr null for an interface without an address, so it is tested before
// the family is read.
bool isIPv4(const ifaddrs* entry)
{
    return entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET && entry->ifa_name;
}

} // namespace

NetworkInterfaceReader::NetworkInterfaceReader(std::filesystem::path sysClassNet, std::filesystem::path procNet)
    : m_sysClassNet(std::move(sysClassNet))
    , m_procNet(std::move(procNet))
{
}

bool NetworkInterfaceReader::physical(const std::string& name) const
{
    return isThere(m_sysClassNet / name / "device");
}

NetworkInterface::Kind NetworkInterfaceReader::kind(const std::string& name) const
{
    const auto folder = m_sysClassNet / name;
    // The wireless test comes first because a Wi-Fi card also reports the Ethernet link type and
    // would otherwise pass the last test below.
    if (isThere(folder / "wireless") || isThere(folder / "phy80211"))
        return NetworkInterface::Kind::wifi;
    if (isThere(folder / "bridge"))
        return NetworkInterface::Kind::bridge;
    const auto text = AppFiles::readBytes(folder / "type", kMaxAttributeBytes).value_or("");
    unsigned type = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), type);
    // from_chars stops at the newline that ends the attribute, so "1\n" reads as 1, which is
    // ARPHRD_ETHER. The device link is needed too, because virtual interfaces can report the same
    // type.
    if (error == std::errc() && end != text.data() && type == ARPHRD_ETHER && physical(name))
        return NetworkInterface::Kind::ethernet;
    return NetworkInterface::Kind::other;
}

std::optional<std::vector<NetworkInterface>> NetworkInterfaceReader::read() const
{
    const auto list = addressList();
    if (!list)
        return std::nullopt;
    const auto routed = DefaultRoutes::Reader(m_procNet).read();
    std::vector<NetworkInterface> interfaces;
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        if (!isIPv4(entry))
            continue;
        const std::string name = entry->ifa_name;
        // Only names that are one plain path component are looked up under sysfs.
        const bool safeName = ProcNetDev::isInterfaceName(name);
        // The kernel takes any bytes for a name; it is stored and shown as valid text.
        // Up means carrying traffic: an interface whose cable is out or whose far end is gone is
        // still administratively up, and would keep listing a connection through an outage.
        const bool carrying = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
        // The sysfs and route lookups take the raw name, as the repaired text may differ from the
        // kernel's.
        interfaces.push_back({ Utf8Text::replacingInvalid(name), carrying, (entry->ifa_flags & IFF_LOOPBACK) != 0,
            safeName && physical(name), safeName ? kind(name) : NetworkInterface::Kind::other,
            numericHost(entry->ifa_addr), routed.contains(name) });
    }
    return interfaces;
}

std::optional<std::string> NetworkInterfaceReader::ipv4Address(const std::string& name)
{
    const auto list = addressList();
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        if (isIPv4(entry) && name == entry->ifa_name) {
            if (auto host = numericHost(entry->ifa_addr))
                return host;
        }
    }
    // A failed getifaddrs ends here as well, since the loop does not run on a null list.
    return std::nullopt;
}

} // namespace tallyvane
