#pragma once

#include <functional>
#include <string>

namespace tallyvane {

class LocationProvider;

// The permission behind the Wi-Fi network name and the current location. On Linux nothing gates
// the Wi-Fi name (nl80211 names the network for any user), so its status is granted and a request
// only tells the owner to read the connections again; there is no system settings page to send
// the user to. The position is the location provider's: the desktop's agent asks the user when a
// request starts. Main thread only.
class LocationPermissionManager {
public:
    static LocationPermissionManager& shared();

    std::string statusText() const { return "Permission granted"; }
    // Nothing to ask for the Wi-Fi name: its status is never undetermined.
    void automaticRequestCheck() { }
    // Asks the user, through a first request of `location`, while its answer is not determined.
    void automaticRequestCheck(LocationProvider& location);
    // Calls onAuthorizationChanged, so its owner lists the connections again.
    void manualWiFiNameRequest();

    std::function<void()> onAuthorizationChanged;
};

} // namespace tallyvane
