/*
 * Gives the program one shared object that prompts for permission by requesting a position.
 */
#include "Tallyvane/Model/LocationPermissionManager.h"

#include "Tallyvane/Model/LocationProvider.h"

namespace tallyvane {

LocationPermissionManager& LocationPermissionManager::shared()
{
    static LocationPermissionManager instance;
    return instance;
}

void LocationPermissionManager::automaticRequestCheck(LocationProvider& location)
{
    // A settled answer, yes or no, starts no request here.
    if (location.authorization() == LocationAuthorization::notDetermined)
        location.requestLocation();
}

} // namespace tallyvane
