#pragma once

#include <functional>

namespace tallyvane {

// Whether the computer's position may be read: not asked yet (or no answer yet), refused, allowed.
enum class LocationAuthorization { notDetermined, denied, authorized };

// Why a location request ended without a position.
enum class LocationFailure { denied, unavailable, timedOut };

struct LocationFix {
    double latitude = 0;
    double longitude = 0;
};

// The computer's own position, one fix at a time. Asking while a request runs joins it. Every
// request ends, within kRequestLimit, with either `located` or `failed`; a change of the
// authorization is announced before the fix or the failure it comes with. Main thread only.
class LocationProvider {
public:
    static constexpr double kRequestLimitSeconds = 45;

    virtual ~LocationProvider() = default;

    virtual LocationAuthorization authorization() const = 0;
    // One fix; asking for it is also how the user is asked for permission.
    virtual void requestLocation() = 0;

    std::function<void()> authorizationChanged;
    std::function<void(LocationFix)> located;
    std::function<void(LocationFailure)> failed;
};

} // namespace tallyvane
