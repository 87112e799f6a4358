#pragma once

#include <optional>
#include <string>

#include "Tallyvane/StatusItems/StatusItem.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/ConsensusForecast.h"
#include "WeatherCore/WeatherSettings.h"

namespace tallyvane {

class AppModel;
class DefaultsStore;
class WeatherStore;

// The weather meter in the panel: the drawn condition icon and the title ("21° 82%", "Paused"),
// the next-precipitation summary as tooltip, and the weather dropdown. Its render key changes at
// most once a minute unless a forecast, a display setting or the collection switch changes.
// Main thread only.
class WeatherStatusItem : public StatusItem {
public:
    // Panel name of the meter and the tooltip without a consensus.
    static constexpr const char* kName = "Cloudwick";
    // The item never grows wider than this, in points.
    static constexpr double kMaximumLength = 180;

    WeatherStatusItem(AppModel& model, WeatherStore& store, DefaultsStore& defaults);

    std::string id() const override { return "weather"; }
    bool visible() const override;
    std::string renderKey(const StatusItemContext& context) const override;
    StatusItemFace render(const StatusItemContext& context) const override;
    QWidget* makeDropdown(const StatusDropdownHooks& hooks) override;
    void refresh() override;

    // The title as drawn: the menu-bar text or "Paused", and the agreement word when asked for.
    std::string title(double nowUnixSeconds) const;

private:
    std::string titleFor(const std::optional<ConsensusForecast>& consensus, const WeatherSettings& settings,
        double nowUnixSeconds) const;
    // The blended current hour across the published forecasts; none without one.
    std::optional<CombinedPoint> currentPoint(double nowUnixSeconds) const;

    AppModel& m_model;
    WeatherStore& m_store;
    DefaultsStore& m_defaults;
};

} // namespace tallyvane
