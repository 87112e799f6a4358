/*
 * Builds the bandwidth controls in one of two variants and ties each to a field of the model's
 * settings. A user's choice arrives as a string, an index or a bool, is turned into the field's
 * type and goes through change(), which hands the whole record to the model. The model's changed
 * signal leads to sync(), which loads the record into the controls of the variant that was built.
 * Pickers work with strings, so the text in an option list has to match the text sync() makes from
 * the stored field.
 */
#include "Tallyvane/Settings/Panes/BandwidthSettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Settings/Panes/PaneControls.h"
#include "Tallyvane/Settings/Panes/SettingsPaneStyle.h"

namespace tallyvane {

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// Pairs the raw value of each case, which identifies the option, with its title, in the order of
// allCases. These raw values are text already, so textChoice() can turn a picked one back into the
// enum.
template <class Enum> Options textOptions()
{
    Options options;
    for (const auto value : BandwidthChoice<Enum>::allCases)
        options.emplace_back(BandwidthChoice<Enum>::rawValue(value), BandwidthChoice<Enum>::title(value));
    return options;
}

// The counterpart for enums with numeric raw values: a raw value of 5 becomes "5", the same text
// sync() gets from std::to_string on the settings field, and storedNumber() reads it back as 5.
template <class Enum> Options numberOptions()
{
    Options options;
    for (const auto value : BandwidthChoice<Enum>::allCases)
        options.emplace_back(
            std::to_string(BandwidthChoice<Enum>::rawValue(value)), BandwidthChoice<Enum>::title(value));
    return options;
}

// Day counts as plain decimal text, because sync() looks for std::to_string(retentionDays): 30
// finds "30" but would miss "030".
const Options kRetentionOptions { { "30", "30 days" }, { "90", "90 days" } };
const Options kTestIntervalOptions {
    { "1", "1 hour" },
    { "3", "3 hours" },
    { "6", "6 hours" },
    { "12", "12 hours" },
    { "24", "24 hours" },
};

// Expects the value of a numeric option, such as "12" for 12: std::stoi throws on text that does
// not start with a number or exceeds the range of int.
int storedNumber(const std::string& value)
{
    return std::stoi(value);
}

// An unknown raw value falls back to the first case, so the result is a listed choice. allCases
// must not be empty, since front() is evaluated even when the lookup succeeds.
template <class Enum> Enum textChoice(const std::string& value)
{
    return BandwidthChoice<Enum>::fromRawValue(value).value_or(BandwidthChoice<Enum>::allCases.front());
}

} // namespace

BandwidthSettingsView::BandwidthSettingsView(const Services& services, QWidget* parent)
    : QWidget(parent)
    , m_model(services.model)
{
    setObjectName(QStringLiteral("bandwidthSettingsPane"));
    // Both builders add their content through host.layout(), so this layout must exist before
    // either runs.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (services.menuBarOnly)
        buildMenuBar(*this);
    else
        buildFull(*this);
    connect(&m_model, &BandwidthModel::changed, this, &BandwidthSettingsView::sync);
    // The builders set no stored values; this first call fills them in without waiting for a
    // change signal.
    sync();
}

void BandwidthSettingsView::buildMenuBar(QWidget& host)
{
    const auto pane = SettingsPaneStyle::form(&host);
    host.layout()->addWidget(pane.scroll);
    auto* rows = SettingsPaneStyle::section(pane, QStringLiteral("Panel"));

    // A non-null m_metric tells sync() that this variant was built, so m_showArrows must be
    // created along with it.
    m_metric = SettingsPaneStyle::menuPicker(textOptions<MenuMetric>());
    rows->addRow(QStringLiteral("Metric"), m_metric);
    // activated comes only from a user's choice, not from a selection set in code, so sync() can
    // move the picker without writing settings back.
    connect(m_metric, &QComboBox::activated, this, [this](int index) {
        const auto metric = textChoice<MenuMetric>(SettingsPaneStyle::valueAt(*m_metric, index));
        // Capturing metric by reference works because change() calls the edit before it returns.
        change([&](BandwidthUISettings& settings) { settings.menuMetric = metric; });
    });

    m_showArrows = PaneControls::toggle(QStringLiteral("Show arrows"), rows);
    // Unlike activated, toggled also fires when the state is set in code; sync() sets it through
    // PaneControls::setChecked.
    connect(m_showArrows, &QCheckBox::toggled, this,
        [this](bool on) { change([&](BandwidthUISettings& settings) { settings.showMenuArrows = on; }); });
    rows->addRow(SettingsPaneStyle::note(
        QStringLiteral("These settings affect only the compact readout shown in the panel.")));
    // The panel gives the item a square of its own size: a layout, a font size or the gauge have
    // nothing to change there, so none is offered.
    rows->addRow(SettingsPaneStyle::note(QStringLiteral(
        "The panel gives the bandwidth item a square of its own size, so it stacks the chosen rates as large as "
        "the square takes, each with its arrow where it fits. Point at it for the full rates.")));
}

void BandwidthSettingsView::buildFull(QWidget& host)
{
    m_tabs = SettingsPaneStyle::tabs(&host);
    host.layout()->addWidget(m_tabs);

    const auto unitsTab = SettingsPaneStyle::tab(*m_tabs, QStringLiteral("Units"), "ruler");
    auto* units = SettingsPaneStyle::section(unitsTab, QStringLiteral("Units"));
    // sync() checks only m_unit before it uses the rest of this variant's controls, so they all
    // have to be created in this function.
    m_unit = new SegmentedPicker(QStringLiteral("Unit"), textOptions<UnitPreference>());
    units->addRow(QStringLiteral("Unit"), m_unit);
    // The segmented picker hands over the option's raw value itself, so no index lookup is needed
    // as with the combo boxes.
    connect(m_unit, &SegmentedPicker::picked, this, [this](const std::string& value) {
        change([&](BandwidthUISettings& settings) { settings.units = textChoice<UnitPreference>(value); });
    });
    m_scale = SettingsPaneStyle::menuPicker(textOptions<UnitScale>());
    units->addRow(QStringLiteral("Scale"), m_scale);
    connect(m_scale, &QComboBox::activated, this, [this](int index) {
        const auto scale = textChoice<UnitScale>(SettingsPaneStyle::valueAt(*m_scale, index));
        change([&](BandwidthUISettings& settings) { settings.unitScale = scale; });
    });
    m_round = PaneControls::toggle(QStringLiteral("Round KB and MB values"), units);
    connect(m_round, &QCheckBox::toggled, this,
        [this](bool on) { change([&](BandwidthUISettings& settings) { settings.roundScaledMeasurements = on; }); });

    const auto monitoringTab = SettingsPaneStyle::tab(*m_tabs, QStringLiteral("Monitoring"), "speedometer");
    auto* monitoring = SettingsPaneStyle::section(monitoringTab, QStringLiteral("Monitoring"));
    m_sampling = SettingsPaneStyle::menuPicker(numberOptions<SamplingInterval>());
    monitoring->addRow(QStringLiteral("Sampling"), m_sampling);
    connect(m_sampling, &QComboBox::activated, this, [this](int index) {
        // The settings field holds plain seconds, not the enum, so the option's text is parsed
        // instead of going through textChoice().
        const int seconds = storedNumber(SettingsPaneStyle::valueAt(*m_sampling, index));
        change([&](BandwidthUISettings& settings) { settings.samplingIntervalSeconds = seconds; });
    });
    m_smoothing = SettingsPaneStyle::menuPicker(numberOptions<RateSmoothing>());
    monitoring->addRow(QStringLiteral("Smoothing"), m_smoothing);
    connect(m_smoothing, &QComboBox::activated, this, [this](int index) {
        const int seconds = storedNumber(SettingsPaneStyle::valueAt(*m_smoothing, index));
        change([&](BandwidthUISettings& settings) { settings.rateSmoothingSeconds = seconds; });
    });
    monitoring->addRow(SettingsPaneStyle::note(
        QStringLiteral("Smoothing calms the visible readout. Usage totals still come from observed samples.")));

    auto* apps = SettingsPaneStyle::section(monitoringTab, QStringLiteral("App List"));
    m_groupApps = PaneControls::toggle(QStringLiteral("Group helper processes"), apps);
    connect(m_groupApps, &QCheckBox::toggled, this,
        [this](bool on) { change([&](BandwidthUISettings& settings) { settings.groupApps = on; }); });
    m_hideSystem = PaneControls::toggle(QStringLiteral("Hide system services"), apps);
    connect(m_hideSystem, &QCheckBox::toggled, this,
        [this](bool on) { change([&](BandwidthUISettings& settings) { settings.hideSystemServices = on; }); });

    auto* history = SettingsPaneStyle::section(monitoringTab, QStringLiteral("History"));
    m_retention = new SegmentedPicker(QStringLiteral("Retain history"), kRetentionOptions);
    history->addRow(QStringLiteral("Retain history"), m_retention);
    // The text is parsed inside the edit: a pick of "90" sets retentionDays to 90.
    connect(m_retention, &SegmentedPicker::picked, this, [this](const std::string& value) {
        change([&](BandwidthUISettings& settings) { settings.retentionDays = storedNumber(value); });
    });
    history->addRow(SettingsPaneStyle::note(
        QStringLiteral("24-hour usage is calculated from traffic observed while Trafficor is running.")));

    auto* speed = SettingsPaneStyle::section(monitoringTab, QStringLiteral("Speed Test"));
    speed->addRow(QStringLiteral("Provider"), TextStyles::plainLabel(QStringLiteral("speedtest-cli"), nullptr));
    m_automatic = PaneControls::toggle(QStringLiteral("Automatic tests"), speed);
    // Only the flag is stored here. Whether the interval picker can be used follows in sync(),
    // once the model announces the change.
    connect(m_automatic, &QCheckBox::toggled, this,
        [this](bool on) { change([&](BandwidthUISettings& settings) { settings.automaticSpeedTestsEnabled = on; }); });
    m_interval = SettingsPaneStyle::menuPicker(kTestIntervalOptions);
    speed->addRow(QStringLiteral("Run every"), m_interval);
    connect(m_interval, &QComboBox::activated, this, [this](int index) {
        const int hours = storedNumber(SettingsPaneStyle::valueAt(*m_interval, index));
        change([&](BandwidthUISettings& settings) { settings.speedTestIntervalHours = hours; });
    });
    speed->addRow(SettingsPaneStyle::note(
        QStringLiteral("Speed tests transfer data over the internet using the speedtest-cli command.")));
}

// The edit works on a local copy, so the model gets one assignment with the finished record, even
// if the edit left the value as it was.
void BandwidthSettingsView::change(const std::function<void(BandwidthUISettings&)>& edit)
{
    auto settings = m_model.settings();
    edit(settings);
    m_model.setSettings(settings);
}

void BandwidthSettingsView::sync()
{
    // One copy serves all controls, so they show the same state of the record.
    const auto settings = m_model.settings();
    if (m_metric) {
        SettingsPaneStyle::selectValue(
            *m_metric, std::string(BandwidthChoice<MenuMetric>::rawValue(settings.menuMetric)));
        PaneControls::setChecked(*m_showArrows, settings.showMenuArrows);
    }
    // Null in the panel variant, where none of the controls below exist.
    if (m_unit) {
        m_unit->setCurrent(std::string(BandwidthChoice<UnitPreference>::rawValue(settings.units)));
        SettingsPaneStyle::selectValue(*m_scale, std::string(BandwidthChoice<UnitScale>::rawValue(settings.unitScale)));
        PaneControls::setChecked(*m_round, settings.roundScaledMeasurements);
        // Must give the same text as numberOptions(), or the stored value finds no option.
        SettingsPaneStyle::selectValue(*m_sampling, std::to_string(settings.samplingIntervalSeconds));
        SettingsPaneStyle::selectValue(*m_smoothing, std::to_string(settings.rateSmoothingSeconds));
        PaneControls::setChecked(*m_groupApps, settings.groupApps);
        PaneControls::setChecked(*m_hideSystem, settings.hideSystemServices);
        m_retention->setCurrent(std::to_string(settings.retentionDays));
        PaneControls::setChecked(*m_automatic, settings.automaticSpeedTestsEnabled);
        SettingsPaneStyle::selectValue(*m_interval, std::to_string(settings.speedTestIntervalHours));
        // With automatic tests off the picker is disabled, but the stored hours stay selected and
        // return to use when the switch goes on.
        m_interval->setEnabled(settings.automaticSpeedTestsEnabled);
    }
}

} // namespace tallyvane
