#pragma once

#include <QPointer>
#include <QWidget>

#include <map>

#include "Tallyvane/Settings/Panes/SettingsPaneStyle.h"
#include "WeatherCore/WeatherSource.h"

class QCheckBox;
class QLabel;
class QTimer;

namespace tallyvane {

class AppModel;
class Clock;
class SourcePanelView;
class WeatherStore;

// The weather pane's "Sources" tab: the switchable forecast sources (dimmed where this build
// cannot use them), the regional source that joins by itself, the airport observations and the
// air-quality source, each with its information panel (redrawn on every change of the store, and
// once a minute so an airport report leaves when it ages out). Switches write through the central
// model, which drops the forecasts of a source switched off and fetches again. Main thread only.
class WeatherSourcesTab : public QWidget {
    Q_OBJECT
public:
    struct Services {
        WeatherStore& store;
        AppModel& model;
        const Clock& clock;
    };
    static constexpr WeatherSource kSwitchable[] { WeatherSource::metNorway, WeatherSource::brightSky,
        WeatherSource::gfs, WeatherSource::apple, WeatherSource::weatherAPI };

    explicit WeatherSourcesTab(const Services& services, QWidget* parent = nullptr);

    QCheckBox* sourceSwitch(WeatherSource source) const { return m_switches.at(source); }
    QCheckBox* airportSwitch() const { return m_airport; }
    // The second footnote of "Forecast sources"; hidden without the DWD problem.
    QLabel* dwdNote() const { return m_dwd; }
    SourcePanelView* sourcePanel(WeatherSource source) const { return m_panels.at(source); }
    SourcePanelView* airportPanel() const { return m_airportPanel; }
    SourcePanelView* airQualityPanel() const { return m_airQuality; }
    // Redraws every panel; the minute timer and the store's change notice call it.
    void sync();

private:
    AppModel& m_model;
    const Clock& m_clock;
    std::map<WeatherSource, QCheckBox*> m_switches;
    std::map<WeatherSource, SourcePanelView*> m_panels;
    QCheckBox* m_airport = nullptr;
    SourcePanelView* m_airportPanel = nullptr;
    SourcePanelView* m_airQuality = nullptr;
    QTimer* m_minute = nullptr;
    QLabel* m_dwd = nullptr;
};

} // namespace tallyvane
