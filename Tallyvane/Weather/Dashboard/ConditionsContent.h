#pragma once

#include <QLocale>
#include <QTimeZone>

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "WeatherCore/ConsensusForecast.h"
#include "WeatherCore/WeatherSettings.h"

namespace tallyvane {

// What the weather dashboard's conditions panel shows for one drawing: the place, the warning
// (outdated before a failed update), the alerts still in force, the details lines, the current hour
// and its metric cells. Outside texts (place names, alert titles and summaries) are kept as they
// read; an alert link only when it is https with a host. Pure; main thread.
struct ConditionsContent {
    struct Warning {
        std::string title;
        std::string message;
        std::string compactLine;
        bool operator==(const Warning&) const = default;
    };
    struct Alert {
        std::string id;
        std::string title;
        std::string summary;
        std::optional<std::string> link;
        bool operator==(const Alert&) const = default;
    };
    struct Metric {
        std::string label;
        std::string value;
        bool operator==(const Metric&) const = default;
    };
    struct Current {
        WeatherCondition condition = WeatherCondition::unknown;
        bool isDaylight = true;
        std::string temperature;
        std::string title; // with "Last reading · " when outdated
        std::string plainTitle;
        std::optional<std::string> highLow; // "H 21° · L 12°"
    };

    std::string placeName; // "Weather" without a forecast
    bool hasForecast = false;
    bool isOutdated = false;
    std::optional<Warning> warning;
    std::vector<Alert> alerts;
    std::vector<std::string> details;
    std::optional<Current> current;
    std::vector<Metric> metrics;

    // "2 active weather alerts"; none without alerts.
    std::optional<std::string> alertCount() const;

    struct Inputs {
        const std::optional<ConsensusForecast>& forecast;
        const WeatherSettings& settings;
        const std::optional<std::string>& error;
        Date now;
        QLocale locale = QLocale();
        QTimeZone zone = QTimeZone::systemTimeZone();
    };
    static ConditionsContent make(const Inputs& inputs);
};

} // namespace tallyvane
