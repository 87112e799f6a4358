#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/Weather/Dashboard/ConditionsContent.h"
#include "Tallyvane/Weather/WeatherSourceDetail.h"
#include "WeatherCore/ConsensusForecast.h"
#include "WeatherCore/WeatherSettings.h"

class QVBoxLayout;

namespace tallyvane {

class DisclosureButton;

// The weather dashboard's top panel: the current hour of the selected place, the outdated and
// failed states, the alerts in force and a details box (full), or one conditions row with a
// warning line and an alert count (compact). Its one state, the details box being open, lives as
// long as the widget. Main thread only.
class MacPopoverConditions : public QWidget {
    Q_OBJECT
public:
    explicit MacPopoverConditions(bool compact, QWidget* parent = nullptr);

    // A new drawing: the dashboard passes its tick's time with the store's values.
    void setValues(std::optional<ConsensusForecast> forecast, const WeatherSettings& settings,
        std::optional<std::string> error, const std::vector<WeatherSourceDetail>& providers, Date now);

    bool showsDetails() const { return m_showsDetails; }
    void setShowsDetails(bool shows);
    const std::optional<ConditionsContent>& content() const { return m_content; }
    DisclosureButton* detailsButton() const { return m_detailsButton; }

private:
    void rebuild();
    void buildFull();
    void buildCompact();
    QWidget* metricRow(int spacing);

    bool m_compact;
    bool m_showsDetails = false;
    std::optional<ConditionsContent> m_content;
    QVBoxLayout* m_rows;
    DisclosureButton* m_detailsButton = nullptr;
};

} // namespace tallyvane
