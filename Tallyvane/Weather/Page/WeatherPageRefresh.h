#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "Tallyvane/Model/AppModelState.h"
#include "Tallyvane/Window/MeterPageActions.h"
#include "WeatherCore/WeatherSettings.h"

class QTimer;

namespace tallyvane {

class AppModel;
class WeatherStore;

// The update rhythm the weather pages share: a new present and a new blend (`reload`, then
// `redraw`) at every minute while the page shows and on every new set of forecasts; a redraw on
// the other changes of the central model the page names and on a change of the units the store
// holds (the store re-announces every change of the model, the window's own flags included). Once
// stopped (the page hidden) nothing runs until `start`: the page reloads and redraws as it comes
// on screen. Also the page's Refresh and Export commands, and the news that what they may do
// changed. Main thread only.
class WeatherPageRefresh : public QObject {
    Q_OBJECT
public:
    WeatherPageRefresh(AppModel& model, WeatherStore& store, std::vector<AppModelField> redrawFields,
        std::function<void()> reload, std::function<void()> redraw, QObject* parent);

    // The minute tick and the redraws, while the page shows.
    void start();
    void stop();

    // Refresh while no fetch runs and collection is on; export as the page says.
    MeterPageActions actions(std::function<void()> exportCSV, bool canExport) const;
    // The end of a redraw: remembers the units drawn and announces a change of what the commands
    // may do.
    void drew(const MeterPageActions& offered);

signals:
    void actionsChanged();

private:
    AppModel& m_model;
    WeatherStore& m_store;
    QTimer* m_minute;
    std::pair<TemperatureUnit, WindSpeedUnit> m_units {};
    std::optional<std::pair<bool, bool>> m_offered;
    bool m_hidden = false;
};

} // namespace tallyvane
