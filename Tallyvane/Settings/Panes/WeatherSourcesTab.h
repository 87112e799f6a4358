#pragma once

#include <QPointer>
#include <QWidget>

#include <map>

#include "Tallyvane/Settings/Panes/SettingsPaneStyle.h"
#include "WeatherCore/WeatherSource.h"

class QCheckBox;
class QLabel;

namespace tallyvane {

class AppModel;
class Clock;
class WeatherStore;

// The weather pane's "Sources" tab: the switchable forecast sources (dimmed where this build
// cannot use them), the regional source that joins by itself, the airport observations and the
// air-quality source, each with its status line. Switches write through the central model, which
// drops the forecasts of a source switched off and fetches again. Main thread only.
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
    QLabel* statusLabel(WeatherSource source) const { return m_status.at(source); }

private:
    void sync();

    AppModel& m_model;
    const Clock& m_clock;
    std::map<WeatherSource, QCheckBox*> m_switches;
    std::map<WeatherSource, QLabel*> m_status;
    QCheckBox* m_airport = nullptr;
    QLabel* m_airportStatus = nullptr;
    QLabel* m_airQuality = nullptr;
    QLabel* m_dwd = nullptr;
};

} // namespace tallyvane
