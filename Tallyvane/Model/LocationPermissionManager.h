#pragma once

namespace tallyvane {

class LocationProvider;

// The permission behind the current location. On Linux nothing gates the Wi-Fi name (nl80211
// names the network for any user), so only the position has one: the desktop's agent asks the user
// when a request starts. Main thread only.
class LocationPermissionManager {
public:
    static LocationPermissionManager& shared();

    // Asks the user, through a first request of `location`, while its answer is not determined.
    void automaticRequestCheck(LocationProvider& location);
};

} // namespace tallyvane
