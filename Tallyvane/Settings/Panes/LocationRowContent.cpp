/*
 * Turns a weather location and the store's state into the texts, symbol and flags of one row.
 * Search results and saved places share the same subtitle rule, while the current location picks
 * its texts by whether a position is known or being resolved.
 */
#include "Tallyvane/Settings/Panes/LocationRowContent.h"

#include <vector>

#include "MeterCore/Text.h"
#include "Tallyvane/Weather/WeatherStore.h"

namespace tallyvane {

namespace {

bool isSelectedLocation(const WeatherLocation& location, const WeatherStore& store)
{
    const auto selected = store.selectedLocation();
    // Compared by id, so places with equal names stay distinct; with nothing selected no row is
    // marked.
    return selected && selected->id == location.id;
}

} // namespace

std::optional<std::string> LocationRowContent::regionSuffix(const WeatherLocation& location)
{
    // Blank parts never replace the last good one: "Berlin, Germany, " gives "Germany".
    std::optional<std::string> last;
    for (const auto& part : Text::pieces(location.subtitle, ',')) {
        auto trimmed = std::string(Text::trimmed(part));
        if (!trimmed.empty())
            last = std::move(trimmed);
    }
    // For a place named "Singapore" with the subtitle "Singapore" this avoids "Singapore,
    // Singapore" in the current row.
    if (!last || *last == location.name)
        return std::nullopt;
    return last;
}

std::string LocationRowContent::coordinateText(const WeatherLocation& location, const QLocale& locale)
{
    return (
        locale.toString(location.latitude, 'f', 2) + QStringLiteral(", ") + locale.toString(location.longitude, 'f', 2))
        .toStdString();
}

std::string LocationRowContent::subtitleOrCoordinates(const WeatherLocation& location, const QLocale& locale)
{
    return location.subtitle.empty() ? coordinateText(location, locale) : location.subtitle;
}

LocationRowContent LocationRowContent::searchResult(const WeatherLocation& location, const QLocale& locale)
{
    // Search results are never marked as selected, so the store is not needed here.
    return { location.name, subtitleOrCoordinates(location, locale), std::nullopt, "plus.circle.fill", false, false };
}

LocationRowContent LocationRowContent::saved(
    const WeatherLocation& location, const WeatherStore& store, const QLocale& locale)
{
    return { location.name, subtitleOrCoordinates(location, locale), std::nullopt, "mappin.circle.fill",
        isSelectedLocation(location, store), false };
}

LocationRowContent LocationRowContent::current(const WeatherStore& store, const QLocale& locale)
{
    const auto location = store.currentLocation();
    const bool missing = store.hasNoCurrentLocation();
    LocationRowContent row { "Current Location", {}, {}, "location.fill", isSelectedLocation(location, store),
        missing };
    // Checked first, so that no place name or coordinates appear while there is no current
    // location.
    if (missing)
        row.subtitle = "Location access needed";
    else if (const auto region = regionSuffix(location))
        row.subtitle = location.name + ", " + *region;
    else
        row.subtitle = subtitleOrCoordinates(location, locale);
    // Resolving outranks the missing state in the detail line, though the subtitle and the warning
    // flag can still report it as missing.
    if (store.resolvingCurrentLocation())
        row.detail = store.locationMessage();
    else if (missing)
        row.detail = "Allow location access, or search for a city manually.";
    else
        row.detail = "Follows your computer: the forecast moves with you when you travel.";
    return row;
}

} // namespace tallyvane
