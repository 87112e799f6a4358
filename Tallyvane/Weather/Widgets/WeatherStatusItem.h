#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Tallyvane/Model/ForecastList.h"
#include "Tallyvane/StatusItems/StatusItem.h"
#include "Tallyvane/Weather/ForecastMoment.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/ConsensusForecast.h"
#include "WeatherCore/WeatherSettings.h"

namespace tallyvane {

class AppModel;
class WeatherStore;

// The weather meter in the panel. A panel gives the item a square slot of its own size, so the face
// is made for one: the condition symbol over the temperature, or the pause sign while collection
// is off; the tooltip carries the whole title ("21° Rain · Close") and the next-precipitation
// summary. Its render key changes at most once a minute unless a forecast, the temperature unit or
// the collection switch changes. Main thread only.
class WeatherStatusItem : public StatusItem {
public:
    // Panel name of the meter and the tooltip without a consensus.
    static constexpr const char* kName = "Cloudwick";

    WeatherStatusItem(AppModel& model, WeatherStore& store);

    std::string id() const override { return "weather"; }
    std::string title() const override { return kName; }
    bool visible() const override;
    std::string renderKey(const StatusItemContext& context) const override;
    StatusItemFace render(const StatusItemContext& context) const override;
    QWidget* makeDropdown(const StatusDropdownHooks& hooks) override;
    void refresh() override;
    bool canRefresh() const override;

    // The whole title, as the tooltip's first line: the temperature with the condition and the
    // agreement word, "Weather --°" without a reading, or "Paused".
    std::string title(double nowUnixSeconds) const;

private:
    std::string titleFor(
        const std::optional<ConsensusForecast>& consensus, WeatherSettings settings, double nowUnixSeconds) const;
    // The blended current hour across the published forecasts; none without one. Kept for its
    // forecast moment: the minute's title blends again only when the hour or a forecast changed.
    std::optional<CombinedPoint> currentPoint(double nowUnixSeconds) const;

    AppModel& m_model;
    WeatherStore& m_store;
    // The key is asked every status turn and mostly unchanged: made again only when its inputs
    // change. A published forecast list is never changed, only replaced, so its identity stands for
    // its sources and fetch times; held weakly, it does not outlive its publication.
    struct KeyInputs {
        std::weak_ptr<const ForecastList::List> forecasts;
        long long minute = 0;
        bool collect = false;
        TemperatureUnit unit {};
    };
    mutable std::optional<KeyInputs> m_keyInputs;
    mutable std::string m_key;
    struct KeptPoint {
        ForecastMoment moment;
        std::optional<CombinedPoint> point;
    };
    mutable std::optional<KeptPoint> m_currentPoint;
};

} // namespace tallyvane
