#include "Tallyvane/Settings/Panes/WeatherSourcesTab.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "MeterCore/Clock.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Settings/Panes/PaneControls.h"
#include "Tallyvane/Settings/Panes/WeatherSourceStatus.h"
#include "Tallyvane/Weather/WeatherStore.h"

namespace tallyvane {

namespace {

QLabel* statusPanel(QFormLayout* rows)
{
    auto* label = SettingsPaneStyle::note(QString());
    label->setObjectName(QStringLiteral("sourceStatus"));
    label->setContentsMargins(24, 0, 0, 4);
    rows->addRow(label);
    return label;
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
        auto* toggle = PaneControls::toggle(
            QString::fromUtf8(displayName(source).data(), qsizetype(displayName(source).size())), forecast);
        toggle->setObjectName(QString::fromUtf8(rawValue(source).data(), qsizetype(rawValue(source).size())));
        connect(toggle, &QCheckBox::toggled, this,
            [this, source](bool on) { m_model.setWeatherSourceEnabled(source, on); });
        m_switches[source] = toggle;
        m_status[source] = statusPanel(forecast);
    }
    forecast->addRow(SettingsPaneStyle::footnote(
        QStringLiteral("Free, automatic forecasts. Users need no accounts, API keys or payment. Some services share "
                       "underlying models; agreement is not a calibrated accuracy score.")));
    m_dwd = SettingsPaneStyle::footnote(QString());
    forecast->addRow(m_dwd);

    auto* regional = SettingsPaneStyle::section(pane, QStringLiteral("Automatic regional sources"));
    regional->addRow(TextStyles::plainLabel(QString::fromUtf8(displayName(WeatherSource::nws).data()), nullptr));
    m_status[WeatherSource::nws] = statusPanel(regional);
    regional->addRow(SettingsPaneStyle::footnote(
        QStringLiteral("NWS forecasts and official alerts are added automatically for supported U.S. locations.")));

    auto* airport = SettingsPaneStyle::section(pane, QStringLiteral("Airport observations"));
    m_airport = PaneControls::toggle(QStringLiteral("Nearby airport observations"), airport);
    connect(m_airport, &QCheckBox::toggled, this, [this](bool on) { m_model.setAirportEnabled(on); });
    m_airportStatus = statusPanel(airport);

    auto* air = SettingsPaneStyle::section(pane, QStringLiteral("Air quality source"));
    m_airQuality = statusPanel(air);
    m_airQuality->setContentsMargins(0, 0, 0, 0);

    connect(&services.store, &WeatherStore::changed, this, &WeatherSourcesTab::sync);
    sync();
}

void WeatherSourcesTab::sync()
{
    const auto now = m_clock.now();
    const auto deployed = m_model.deployedWeatherSources();
    for (const auto& [source, toggle] : m_switches) {
        PaneControls::setChecked(*toggle, m_model.isWeatherSourceEnabled(source));
        toggle->setEnabled(deployed.contains(source));
    }
    for (const auto& [source, label] : m_status)
        label->setText(QString::fromStdString(WeatherSourceStatus::source(m_model, source, now)));
    PaneControls::setChecked(*m_airport, m_model.airportEnabled());
    m_airportStatus->setText(QString::fromStdString(WeatherSourceStatus::airport(m_model, now)));
    m_airQuality->setText(QString::fromStdString(WeatherSourceStatus::airQuality(m_model, now)));
    const auto& issues = m_model.state().weatherIssues;
    const auto dwd = issues.find("dwdProbability");
    m_dwd->setVisible(dwd != issues.end());
    m_dwd->setText(dwd != issues.end() ? QString::fromStdString(dwd->second) : QString());
}

} // namespace tallyvane
