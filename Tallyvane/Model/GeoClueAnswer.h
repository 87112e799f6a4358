#pragma once

#include <optional>

#include <QDBusMessage>

#include "Tallyvane/Model/LocationProvider.h"

namespace tallyvane::GeoClueAnswer {

// The fix in GeoClue's answer to reading a location's properties: "Latitude" and "Longitude" as
// numbers of a valid coordinate; none for any other answer.
std::optional<LocationFix> fix(const QDBusMessage& reply);

} // namespace tallyvane::GeoClueAnswer
