/*
 * Turns a D-Bus reply's property map into a position, or into none when any part is unusable.
 */
#include "Tallyvane/Model/GeoClueAnswer.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QVariantMap>

#include "MeterCore/AppSettings.h"

namespace tallyvane::GeoClueAnswer {

std::optional<LocationFix> fix(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const auto properties = qdbus_cast<QVariantMap>(reply.arguments().at(0));
    // A missing property converts to 0 just as a real 0 does; these flags tell the two apart.
    bool latitudeRead = false;
    bool longitudeRead = false;
    const LocationFix read { properties.value(QStringLiteral("Latitude")).toDouble(&latitudeRead),
        properties.value(QStringLiteral("Longitude")).toDouble(&longitudeRead) };
    if (!latitudeRead || !longitudeRead || !Place::isValidCoordinate(read.latitude, read.longitude))
        return std::nullopt;
    return read;
}

} // namespace tallyvane::GeoClueAnswer
