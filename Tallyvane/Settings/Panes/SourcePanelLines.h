#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "WeatherCore/AirQualityReading.h"
#include "WeatherCore/WeatherSettings.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane {

class AppModel;

// One line of a source information panel of the weather sources tab.
struct PanelLine {
    enum class Style {
        caption, // the panels' default (the desktop's sans faces have digits of one width)
        secondary, // caption in the secondary colour
        title, // body text, medium weight
        report, // caption in the monospaced face, selectable
        link, // `text` opening `url`
        markedLink, // the provider's mark beside the link
    };
    std::string text;
    Style style = Style::caption;
    std::string url {};

    bool operator==(const PanelLine&) const = default;
};

// What the three panels of the weather sources tab say about where each weather figure comes
// from and how fresh it is, chosen from what the central model holds; they never fetch. Dates
// "in full" are the locale's abbreviated date and short time in `format`. SourcePanelView draws
// the lines.

// A forecast source: its model, the first forecast it delivered (fetch and issue times, coverage,
// station), its problem of the last refresh and its attribution link.
struct WeatherSourceInformation {
    WeatherSourceInformation(const AppModel& model, WeatherSource source, const ModelTimeFormat& format);
    std::vector<PanelLine> lines;
};

// The nearby airport's observation while fresh at `now`, else why there is none.
struct AirportObservationDiagnostics {
    AirportObservationDiagnostics(const AppModel& model, Date now, const ModelTimeFormat& format);
    std::vector<PanelLine> lines;
};

// The air-quality provider, the model hour and grid cell of the reading the central model shows
// (`AppModel::airQuality`), else its message, and the provider's notices.
struct AirQualitySourceInformation {
    AirQualitySourceInformation(
        const std::optional<AirQualityReading>& reading, const std::string& message, const ModelTimeFormat& format);
    std::vector<PanelLine> lines;
};

} // namespace tallyvane
