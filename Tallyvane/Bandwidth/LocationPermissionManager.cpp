/*
 * Hands out one shared instance and turns a manual request into a callback.
 */
#include "Tallyvane/Bandwidth/LocationPermissionManager.h"

namespace tallyvane {

LocationPermissionManager& LocationPermissionManager::shared()
{
    static LocationPermissionManager instance;
    return instance;
}

void LocationPermissionManager::manualWiFiNameRequest()
{
    // Calling an empty std::function would throw.
    if (onAuthorizationChanged)
        onAuthorizationChanged();
}

} // namespace tallyvane
