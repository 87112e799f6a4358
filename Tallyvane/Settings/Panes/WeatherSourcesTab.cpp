/*
 * Lays out the switches and information panels of the weather sources and refreshes them all in
 * one pass. The constructor files the forecast switches and panels in maps under their source;
 * sync later walks these maps and fills them from the model. A user's switch goes straight to the
 * model, and the display is brought up to date by the store's changed signal or by a timer that
 * fires once a minute.
 */
#include "Tallyvane/Settings/Panes/WeatherSourcesTab.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "MeterCore/Clock.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Settings/Panes/PaneControls.h"
#include "Tallyvane/Settings/Panes/SourcePanelView.h"
#include "Tallyvane/Weather/WeatherStore.h"

namespace tallyvane {

namespace {

// A panel under a switch stands indented beside it, with 7 points of space below.
SourcePanelView* informationPanel(QFormLayout* rows, int indent)
{
    // Has no parent yet; addRow puts it into the form, whose widget then owns it.
    auto* panel = new SourcePanelView;
    panel->setObjectName(QStringLiteral("sourcePanel"));
    panel->setContentsMargins(indent, 0, 0, 7);
    rows->addRow(panel);
    return panel;
}

} // namespace

WeatherSourcesTab::WeatherSourcesTab(const Services& services, QWidget* parent)
    : QWidget(parent)
    , m_model(services.model)
    , m_clock(services.clock)
{
    setObjectName(QStringLiteral("weatherSourcesTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto pane = SettingsPaneStyle::form(this);
    layout->addWidget(pane.scroll);

    auto* forecast = SettingsPaneStyle::section(pane, QStringLiteral("Forecast sources"));
    for (const auto source : kSwitchable) {
        // The name is built from pointer and length, so it needs no terminating zero.
        auto* toggle = PaneControls::toggle(
            QString::fromUtf8(displayName(source).data(), qsizetype(displayName(source).size())), forecast);
        toggle->setObjectName(QString::fromUtf8(rawValue(source).data(), qsizetype(rawValue(source).size())));
        connect(toggle, &QCheckBox::toggled, this,
            [this, source](bool on) { m_model.setWeatherSourceEnabled(source, on); });
        m_switches[source] = toggle;
        m_panels[source] = informationPanel(forecast, 24);
    }
    forecast->addRow(SettingsPaneStyle::footnote(
        QStringLiteral("Free, automatic forecasts. Users need no accounts, API keys or payment. Some services share "
                       "underlying models; agreement is not a calibrated accuracy score.")));
    // Starts empty; sync gives it text or hides it.
    m_dwd = SettingsPaneStyle::footnote(QString());
    forecast->addRow(m_dwd);

    auto* regional = SettingsPaneStyle::section(pane, QStringLiteral("Automatic regional sources"));
    // Gets a panel with no switch beside it, so m_panels can hold a source that m_switches lacks,
    // and sync walks each map by itself.
    m_panels[WeatherSource::nws] = informationPanel(regional, 0);
    regional->addRow(SettingsPaneStyle::footnote(
        QStringLiteral("NWS forecasts and official alerts are added automatically for supported U.S. locations.")));

    auto* airport = SettingsPaneStyle::section(pane, QStringLiteral("Airport observations"));
    m_airport = PaneControls::toggle(QStringLiteral("Nearby airport observations"), airport);
    connect(m_airport, &QCheckBox::toggled, this, [this](bool on) { m_model.setAirportEnabled(on); });
    m_airportPanel = informationPanel(airport, 24);

    auto* air = SettingsPaneStyle::section(pane, QStringLiteral("Air quality source"));
    m_airQuality = informationPanel(air, 0);

    connect(&services.store, &WeatherStore::changed, this, &WeatherSourcesTab::sync);
    m_minute = new QTimer(this);
    // The airport lines are made from the present time, so they need a new pass even when the
    // store reports nothing.
    m_minute->setInterval(std::chrono::minutes(1));
    connect(m_minute, &QTimer::timeout, this, &WeatherSourcesTab::sync);
    m_minute->start();
    sync();
}

void WeatherSourcesTab::sync()
{
    const auto now = m_clock.now();
    const auto deployed = m_model.deployedWeatherSources();
    for (const auto& [source, toggle] : m_switches) {
        // A source this build cannot use keeps showing its stored switch, dimmed.
        const bool usable = deployed.contains(source);
        PaneControls::setChecked(*toggle, m_model.isWeatherSourceEnabled(source));
        toggle->setEnabled(usable);
    }
    const ModelTimeFormat format;
    // Every panel gets its full set of lines on each pass, changed or not. That is bearable each
    // minute because the panel updates its widgets in place and keeps the focus.
    for (const auto& [source, panel] : m_panels)
        panel->setLines(WeatherSourceInformation(m_model, source, format).lines);
    PaneControls::setChecked(*m_airport, m_model.airportEnabled());
    // Filled whether the airport switch is on or off.
    m_airportPanel->setLines(AirportObservationDiagnostics(m_model, now, format).lines);
    m_airQuality->setLines(
        AirQualitySourceInformation(m_model.airQuality(), m_model.state().airQualityMessage, format).lines);
    const auto& issues = m_model.state().weatherIssues;
    // This key sits in the same map as the sources' own problems. Without an entry the footnote is
    // hidden and emptied, so an old message cannot stay behind.
    const auto dwd = issues.find("dwdProbability");
    m_dwd->setVisible(dwd != issues.end());
    m_dwd->setText(dwd != issues.end() ? QString::fromStdString(dwd->second) : QString());
}

} // namespace tallyvane
