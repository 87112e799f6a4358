#pragma once

#include <functional>
#include <string>

namespace tallyvane {

// The permission behind the Wi-Fi network name. On Linux nothing gates it (nl80211 names the
// network for any user), so the status is granted and a request only tells the owner to read the
// connections again; there is no system settings page to send the user to. Main thread only.
class LocationPermissionManager {
public:
    static LocationPermissionManager& shared();

    std::string statusText() const { return "Permission granted"; }
    // Nothing to ask for: the status is never undetermined.
    void automaticRequestCheck() { }
    // Calls onAuthorizationChanged, so its owner lists the connections again.
    void manualWiFiNameRequest();

    std::function<void()> onAuthorizationChanged;
};

} // namespace tallyvane
