/*
 * Narrows the detailed link to the interface, SSID and signal of a WiFiLink; without a link there
 * is no value.
 */
#include "Platform/Linux/WirelessLinkSource.h"

#include "Platform/Linux/WirelessLink.h"

namespace tallyvane {

WirelessLinkSource::WirelessLinkSource(std::filesystem::path sysClassNet, std::filesystem::path procNetWireless)
    : m_sysClassNet(std::move(sysClassNet))
    , m_procNetWireless(std::move(procNetWireless))
{
}

std::optional<WiFiLink> WirelessLinkSource::read() const
{
    const auto link = WirelessLinks::read(m_sysClassNet, m_procNetWireless);
    if (!link)
        return std::nullopt;
    // An unknown signal becomes 0, while an unknown SSID stays empty.
    return WiFiLink { link->interface, link->ssid, link->signal.value_or(0) };
}

} // namespace tallyvane
