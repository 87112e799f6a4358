#pragma once

#include <QLocale>

#include <optional>
#include <string>

#include "WeatherCore/WeatherViewRecords.h"

namespace tallyvane {

class WeatherStore;

// What one place row of the locations tab shows.
struct LocationRowContent {
    std::string title;
    std::string subtitle; // not shown when empty
    std::optional<std::string> detail; // not shown when absent or empty
    std::string systemImage;
    bool isSelected = false;
    bool isWarning = false;

    bool operator==(const LocationRowContent&) const = default;

    // The last non-empty comma-separated part of the subtitle, unless it equals the name.
    static std::optional<std::string> regionSuffix(const WeatherLocation& location);
    // "52.52, 13.40": two fraction digits each, in the locale's decimal form.
    static std::string coordinateText(const WeatherLocation& location, const QLocale& locale = QLocale());
    // The subtitle, or the coordinates when it is empty.
    static std::string subtitleOrCoordinates(const WeatherLocation& location, const QLocale& locale = QLocale());

    static LocationRowContent searchResult(const WeatherLocation& location, const QLocale& locale = QLocale());
    static LocationRowContent saved(
        const WeatherLocation& location, const WeatherStore& store, const QLocale& locale = QLocale());
    // The row of the store's current location ("Current Location", never the place's name).
    static LocationRowContent current(const WeatherStore& store, const QLocale& locale = QLocale());
};

} // namespace tallyvane
