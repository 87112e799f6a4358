/*
 * Builds the settings of one meter, chosen by a category text, out of shared blocks, views made
 * through slots, and widgets whose data source is present. Edits go through change(), which hands
 * a modified copy of the settings to the model; the change signal then runs sync() to bring the
 * controls in line. Since a category makes just some of the controls, sync() tests each pointer
 * before using it. The system category has one more path, where the process monitor's signal adds
 * or removes the helper's settings.
 */
#include "Tallyvane/Settings/MeterPanes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Tallyvane/Bandwidth/Page/InternetAnalysisView.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/ModelsUsage/Widgets/LocalUsageSettings.h"
#include "Tallyvane/Settings/SettingsContext.h"
#include "Tallyvane/Settings/SettingsForm.h"
#include "Tallyvane/Settings/SettingsPaneSlots.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/SystemMonitor.h"
#include "Tallyvane/System/Widgets/HelperSettings.h"
#include "Tallyvane/System/Widgets/SystemMonitoringSettings.h"
#include "Tallyvane/Weather/Widgets/WeatherKeysSettings.h"

namespace tallyvane {

MeterPane::MeterPane(const SettingsContext& context, const std::string& category, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    // The order of the calls in a branch is the order on screen. A category that matches no
    // branch, or "system" without its monitor, gives a pane with no controls.
    if (category == "weather") {
        addCollectionBlock(Module::weather, QStringLiteral("Update forecasts automatically"),
            QStringLiteral("When off, the last saved forecast remains and may become outdated."));
        addSlot(int(SettingsSlot::weatherSettings));
        if (m_context.weather)
            m_layout->addWidget(new WeatherKeysSettings(m_context.model, *m_context.weather, this));
    } else if (category == "bandwidth") {
        addCollectionBlock(Module::bandwidth, QStringLiteral("Monitor network activity"),
            QStringLiteral("When off, traffic is not measured and the history has a gap."));
        // Stays usable while the monitoring is off: it is a preference for when it runs.
        m_perApp = SettingsForm::toggle(QStringLiteral("Measure per-app traffic"), this);
        connect(m_perApp, &QCheckBox::clicked, this,
            [this](bool on) { change([on](AppSettings& settings) { settings.perAppBandwidth = on; }); });
        m_layout->addWidget(m_perApp);
        if (m_context.system)
            m_layout->addWidget(new InternetHistorySettings(*m_context.system, this));
        addSlot(int(SettingsSlot::bandwidthSettings));
    } else if (category == "models") {
        addCollectionBlock(Module::models, QStringLiteral("Refresh model usage automatically"),
            QStringLiteral("When off, the last readings remain. Account connections are preserved."));
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Usage refresh"), this));
        m_interval = new QComboBox(this);
        m_interval->setMaximumWidth(360);
        // The seconds are stored as item data, so the handler and sync() work with values and do
        // not depend on an item's position.
        for (const auto& [seconds, title] : { std::pair { 180, "Every 3 minutes" },
                 std::pair { 300, "Every 5 minutes" }, std::pair { 600, "Every 10 minutes" } })
            m_interval->addItem(QString::fromUtf8(title), seconds);
        // `activated` comes from the user's choice alone, so setCurrentIndex() in sync() does not
        // write the settings back.
        connect(m_interval, &QComboBox::activated, this, [this](int index) {
            const int seconds = m_interval->itemData(index).toInt();
            change([seconds](AppSettings& settings) { settings.modelIntervalSeconds = seconds; });
        });
        row->addWidget(m_interval, 1);
        m_layout->addLayout(row);
        addSlot(int(SettingsSlot::modelSettings));
        if (m_context.localUsage)
            m_layout->addWidget(new LocalUsageSettings(*m_context.localUsage, {}, this));
    } else if (category == "system" && m_context.system) {
        m_layout->addWidget(new SystemMonitoringSettings(m_context.model, *m_context.system, this));
        connect(&m_context.system->processes(), &ProcessMonitor::changed, this, &MeterPane::syncHelper);
        // The monitor may know the helper's version already, and its signal would tell of later
        // changes only.
        syncHelper();
    }
    m_layout->addStretch(1);
    connect(&m_context.model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::settings)
            sync();
    });
    sync();
}

void MeterPane::addCollectionBlock(Module module, const QString& title, const QString& help)
{
    // Remembered for sync(), which has to read the collect flag of the same module that the switch
    // writes.
    m_module = module;
    auto* block = new QVBoxLayout;
    block->setSpacing(4);
    m_collect = SettingsForm::toggle(title, this);
    connect(m_collect, &QCheckBox::clicked, this,
        [this, module](bool on) { change([module, on](AppSettings& settings) { settings[module].collect = on; }); });
    block->addWidget(m_collect);
    block->addWidget(SettingsForm::footnote(help, this));
    m_layout->addLayout(block);
}

void MeterPane::addSlot(int slot)
{
    // A slot may yield no view, and then nothing is added. Otherwise the pane becomes the view's
    // parent and so its owner.
    if (QWidget* view = m_context.panes.make(SettingsSlot(slot), m_context, false)) {
        view->setParent(this);
        m_layout->addWidget(view);
    }
}

void MeterPane::sync()
{
    const AppSettings& settings = m_context.model.state().settings;
    if (m_collect && m_module)
        m_collect->setChecked(settings[*m_module].collect);
    if (m_perApp)
        m_perApp->setChecked(settings.perAppBandwidth);
    if (m_interval) {
        // A stored interval other than the three selects no item.
        int chosen = -1;
        // A stored 300 matches the second item and selects index 1. A stored 240 matches none,
        // leaving -1, and the stored value stays as it is until the user picks an item.
        for (int index = 0; index < m_interval->count(); ++index)
            if (m_interval->itemData(index).toLongLong() == settings.modelIntervalSeconds)
                chosen = index;
        m_interval->setCurrentIndex(chosen);
    }
}

void MeterPane::syncHelper()
{
    ProcessMonitor& processes = m_context.system->processes();
    // The widget should exist exactly while a helper version is known. If that already holds, this
    // returns, so the monitor's frequent signals do not rebuild the widget.
    if (processes.helperVersion().has_value() == bool(m_helper))
        return;
    if (m_helper) {
        delete m_helper;
        return;
    }
    m_helper = new HelperSettings(processes, this);
    // Index 0 is SystemMonitoringSettings, so this lands right below it and above the closing
    // stretch, also when the helper turns up after construction.
    m_layout->insertWidget(1, m_helper);
}

void MeterPane::change(const std::function<void(AppSettings&)>& edit)
{
    // Edits a copy of the latest settings, so that fields the edit does not name keep their
    // values. The controls are not touched here; they follow when the model reports the change.
    AppSettings settings = m_context.model.state().settings;
    edit(settings);
    m_context.model.setSettings(std::move(settings));
}

} // namespace tallyvane
