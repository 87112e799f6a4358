#pragma once

#include <optional>
#include <string>

// The links of the weather views (alerts, sources, the providers' sign-up pages) reach the
// desktop's browser only as https addresses that name a host.
namespace tallyvane::WebLink {

// The link itself when it is https with a host; otherwise none.
std::optional<std::string> safe(const std::optional<std::string>& url);
// Hands a safe link to the desktop's default handler; false (and nothing opened) otherwise.
bool open(const std::optional<std::string>& url);

} // namespace tallyvane::WebLink
