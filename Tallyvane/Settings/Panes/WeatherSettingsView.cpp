/*
 * Builds one of two weather settings forms and keeps its controls in step with the store. The
 * tabbed form holds the forecast controls and the two tabs for places and sources; the panel form
 * holds a note alone. A user's choice goes from a control's signal through change into the store,
 * and the store's changed signal runs sync, which writes the stored settings back into the
 * controls. Those writes must not come back as new edits, or the two would chase each other.
 */
#include "Tallyvane/Settings/Panes/WeatherSettingsView.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Settings/Panes/PaneControls.h"
#include "Tallyvane/Settings/Panes/SettingsPaneStyle.h"
#include "Tallyvane/Settings/Panes/WeatherLocationsTab.h"
#include "Tallyvane/Settings/Panes/WeatherSourcesTab.h"
#include "Tallyvane/Weather/WeatherStore.h"

namespace tallyvane {

namespace {

// One press of an arrow moves the interval by this much, so 30 becomes 45 unless the range ends
// first.
constexpr int kIntervalStepMinutes = 15;

// Temperature units by name ("Celsius"), wind units by symbol ("km/h").
template <class Unit, std::size_t N, class Text>
SegmentedPicker::Choices unitChoices(const std::array<Unit, N>& units, Text text)
{
    // The raw value is the key: picked hands it back and sync passes it to setCurrent, while the
    // text is only shown.
    SegmentedPicker::Choices choices;
    for (const auto unit : units)
        choices.emplace_back(rawValue(unit), text(unit));
    return choices;
}

QString refreshText(long long minutes)
{
    return QString::fromStdString(fmt::format("Refresh every {} minutes", minutes));
}

} // namespace

WeatherSettingsView::WeatherSettingsView(const Services& services, QWidget* parent)
    : QWidget(parent)
    , m_store(services.store)
{
    setObjectName(QStringLiteral("weatherSettingsPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout must be set by now, because buildMenuBar fetches it through layout().
    if (services.menuBarOnly) {
        buildMenuBar();
    } else {
        m_tabs = SettingsPaneStyle::tabs(this);
        layout->addWidget(m_tabs);
        buildForecast(*m_tabs);
        auto& model = services.model;
        // Made without a parent; addTab gives it to the tab widget, which then owns and deletes
        // it.
        m_locations = new WeatherLocationsTab(
            { .store = m_store, .geocoder = model.geocoder(), .workers = model.workers(), .clock = model.loopClock() });
        m_tabs->addTab(m_locations, QStringLiteral("Locations"));
        Symbols::showTabIcon(*m_tabs, *m_locations, "location");
        m_sources = new WeatherSourcesTab({ .store = m_store, .model = model, .clock = model.clock() });
        m_tabs->addTab(m_sources, QStringLiteral("Sources"));
        Symbols::showTabIcon(*m_tabs, *m_sources, "server.rack");
        m_tabs->setCurrentIndex(0);
    }
    connect(&m_store, &WeatherStore::changed, this, &WeatherSettingsView::sync);
    sync();
}

void WeatherSettingsView::buildForecast(QTabWidget& tabs)
{
    const auto pane = SettingsPaneStyle::tab(tabs, QStringLiteral("Forecast"), "cloud.sun");
    auto* units = SettingsPaneStyle::section(pane, QStringLiteral("Units"));
    m_temperature = new SegmentedPicker(QStringLiteral("Temperature Unit"),
        unitChoices(kAllTemperatureUnits, [](TemperatureUnit unit) { return title(unit); }));
    units->addRow(QStringLiteral("Temperature Unit"), m_temperature);
    connect(m_temperature, &SegmentedPicker::picked, this, [this](const std::string& value) {
        // A raw value that names no unit falls back to Celsius, so the edit carries a valid unit
        // in either case; the wind handler below falls back to miles per hour in the same way.
        const auto unit = temperatureUnitFromRawValue(value).value_or(TemperatureUnit::celsius);
        change([unit](WeatherSettings& settings) { settings.temperatureUnit = unit; });
    });
    m_wind = new SegmentedPicker(
        QStringLiteral("Wind Speed"), unitChoices(kAllWindSpeedUnits, [](WindSpeedUnit unit) { return symbol(unit); }));
    units->addRow(QStringLiteral("Wind Speed"), m_wind);
    connect(m_wind, &SegmentedPicker::picked, this, [this](const std::string& value) {
        const auto unit = windSpeedUnitFromRawValue(value).value_or(WindSpeedUnit::milesPerHour);
        change([unit](WeatherSettings& settings) { settings.windSpeedUnit = unit; });
    });

    auto* forecast = SettingsPaneStyle::section(pane, QStringLiteral("Forecast"));
    m_trend = PaneControls::toggle(QStringLiteral("Show 12-hour graph"), forecast);
    // toggled also fires when code changes the box, not on clicks alone, so code that checks it
    // with signals on stores the setting as well.
    connect(m_trend, &QCheckBox::toggled, this,
        [this](bool on) { change([on](WeatherSettings& settings) { settings.showTwelveHourTrendGraph = on; }); });
    m_hourly = PaneControls::toggle(QStringLiteral("Show 12-hour cards"), forecast);
    connect(m_hourly, &QCheckBox::toggled, this,
        [this](bool on) { change([on](WeatherSettings& settings) { settings.showHourlyForecastCards = on; }); });
    m_alerts = PaneControls::toggle(QStringLiteral("Show severe weather alerts"), forecast);
    connect(m_alerts, &QCheckBox::toggled, this,
        [this](bool on) { change([on](WeatherSettings& settings) { settings.showAlerts = on; }); });

    m_interval = new QSpinBox;
    // Runs before valueChanged is connected: a new spin box stands at 0, and a range that starts
    // higher moves it to the minimum and emits the signal, which would overwrite the stored
    // interval.
    m_interval->setRange(
        int(WeatherSettings::minimumRefreshIntervalMinutes), int(WeatherSettings::maximumRefreshIntervalMinutes));
    m_interval->setSingleStep(kIntervalStepMinutes);
    m_interval->setKeyboardTracking(false);
    // A stepper: the value changes by steps only.
    if (auto* field = m_interval->findChild<QLineEdit*>())
        field->setReadOnly(true);
    m_interval->setSuffix(QStringLiteral(" min"));
    m_interval->setMaximumWidth(110);
    m_intervalLabel = new QLabel;
    forecast->addRow(m_intervalLabel, m_interval);
    connect(m_interval, &QSpinBox::valueChanged, this, [this](int minutes) {
        change([minutes](WeatherSettings& settings) { settings.refreshIntervalMinutes = minutes; });
    });
}

// Leaves the tabs and the forecast controls null, which sync relies on to tell the two forms
// apart.
void WeatherSettingsView::buildMenuBar()
{
    const auto pane = SettingsPaneStyle::form(this);
    layout()->addWidget(pane.scroll);
    auto* rows = SettingsPaneStyle::section(pane, QStringLiteral("Panel"));
    // The panel gives the item a square of its own size: the stored description, agreement, font
    // and icon choices have nothing to change there, so none is offered.
    m_panelNote = SettingsPaneStyle::note(QStringLiteral(
        "The panel gives the weather item a square of its own size, so it shows the condition symbol above the "
        "temperature. Point at it for the whole text: the condition, how far the sources agree and when rain "
        "comes next."));
    m_panelNote->setWordWrap(true);
    rows->addRow(m_panelNote);
}

// Updates no control itself; the display follows through the store's changed signal and sync.
void WeatherSettingsView::change(const std::function<void(WeatherSettings&)>& edit)
{
    m_store.updateSettings(edit);
}

void WeatherSettingsView::sync()
{
    const auto settings = m_store.settings();
    // One pointer stands for the whole group: buildForecast makes all the controls used below, so
    // they are all set or all null.
    if (m_temperature) {
        m_temperature->setCurrent(std::string(rawValue(settings.temperatureUnit)));
        m_wind->setCurrent(std::string(rawValue(settings.windSpeedUnit)));
        PaneControls::setChecked(*m_trend, settings.showTwelveHourTrendGraph);
        PaneControls::setChecked(*m_hourly, settings.showHourlyForecastCards);
        PaneControls::setChecked(*m_alerts, settings.showAlerts);
        // setValue emits valueChanged when the number differs, and that would send the value just
        // read back into the store as an edit. The blocker holds to the end of this block and
        // silences the spin box only, so the label still updates.
        const QSignalBlocker blocker(m_interval);
        m_interval->setValue(int(settings.refreshIntervalMinutes));
        m_intervalLabel->setText(refreshText(settings.refreshIntervalMinutes));
    }
}

} // namespace tallyvane
