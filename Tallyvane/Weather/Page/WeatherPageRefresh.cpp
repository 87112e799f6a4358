/*
 * Turns a minute timer and the change signals of the model and the store into calls of two
 * callbacks, reload before redraw because the redraw draws what the reload prepared. The loop
 * closes through drew, which the page calls at the end of a redraw: it stores the units just
 * drawn, and the store's handler compares against them to drop announcements that left the units
 * alone.
 */
#include "Tallyvane/Weather/Page/WeatherPageRefresh.h"

#include <QTimer>

#include <algorithm>

#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Weather/WeatherStore.h"

namespace tallyvane {

WeatherPageRefresh::WeatherPageRefresh(AppModel& model, WeatherStore& store, std::vector<AppModelField> redrawFields,
    std::function<void()> reload, std::function<void()> redraw, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_store(store)
    , m_minute(new QTimer(this))
{
    m_minute->setInterval(60'000);
    m_minute->setTimerType(Qt::PreciseTimer);
    connect(m_minute, &QTimer::timeout, this, [reload, redraw] {
        reload();
        redraw();
    });
    connect(&m_model, &AppModel::changed, this, [this, reload, redraw, redrawFields](AppModelField field) {
        if (m_hidden)
            return;
        if (field == AppModelField::forecasts) {
            reload();
            redraw();
        } else if (std::ranges::find(redrawFields, field) != redrawFields.end()) {
            redraw();
        }
    });
    connect(&m_store, &WeatherStore::changed, this, [this, redraw] {
        if (m_hidden)
            return;
        const auto settings = m_store.settings();
        if (std::pair(settings.temperatureUnit, settings.windSpeedUnit) != m_units)
            redraw();
    });
}

void WeatherPageRefresh::start()
{
    m_hidden = false;
    m_minute->start();
}

void WeatherPageRefresh::stop()
{
    m_hidden = true;
    m_minute->stop();
}

MeterPageActions WeatherPageRefresh::actions(std::function<void()> exportCSV, bool canExport) const
{
    const auto& state = m_model.state();
    return { [&model = m_model] { model.refreshWeather(); }, !state.weatherBusy && state.settings.weather.collect,
        std::move(exportCSV), canExport };
}

void WeatherPageRefresh::drew(const MeterPageActions& offered)
{
    const auto settings = m_store.settings();
    m_units = { settings.temperatureUnit, settings.windSpeedUnit };
    const std::pair flags(offered.windowCanRefresh(), offered.windowCanExport());
    // m_offered starts empty, so the first call emits in any case; after that the signal comes
    // when a flag differs from the last pair, as when a fetch begins and refreshing is no longer
    // offered.
    if (flags != m_offered) {
        m_offered = flags;
        emit actionsChanged();
    }
}

} // namespace tallyvane
