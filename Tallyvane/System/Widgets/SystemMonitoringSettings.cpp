/*
 * Builds a settings pane with one checkbox that switches the system monitor on or off, beside
 * fixed explanatory texts. A toggle goes through change() to the monitor, and the monitor's
 * changed signal comes back through sync(), so the box also follows changes made elsewhere. The
 * model and the monitor are held by reference and must outlive the use of the pane.
 */
#include "Tallyvane/System/Widgets/SystemMonitoringSettings.h"

#include <QGroupBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

namespace {

QLabel* paneText(const char* text, bool footnote, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(QString::fromUtf8(text), parent);
    if (footnote)
        TextStyles::apply(*label, TextStyle::caption, Tone::secondary);
    label->setWordWrap(true);
    return label;
}

} // namespace

SystemMonitoringSettings::SystemMonitoringSettings(AppModel& model, SystemMonitor& monitor, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_monitor(monitor)
    , m_switch(new QCheckBox(QStringLiteral("Monitor CPU, memory and capacity")))
{
    setObjectName(QStringLiteral("systemMonitoringSettings"));
    auto* layout = new QVBoxLayout(this);

    auto* measurements = new QGroupBox(QStringLiteral("Local measurements"), this);
    auto* measurementsLayout = new QVBoxLayout(measurements);
    // The layout gives the checkbox, made without a parent, to the group box.
    measurementsLayout->addWidget(m_switch);
    measurementsLayout->addWidget(paneText(kCadence, true, measurements));
    layout->addWidget(measurements);

    auto* history = new QGroupBox(QStringLiteral("History"), this);
    auto* historyLayout = new QVBoxLayout(history);
    historyLayout->addWidget(paneText(kRetention, false, history));
    historyLayout->addWidget(paneText(kHistoryFootnote, true, history));
    layout->addWidget(history);
    layout->addStretch(1);

    connect(m_switch, &QCheckBox::toggled, this, &SystemMonitoringSettings::change);
    connect(&m_monitor, &SystemMonitor::changed, this, &SystemMonitoringSettings::sync);
    sync();
}

void SystemMonitoringSettings::change(bool enabled)
{
    // Set before restart(), which is passed only the bandwidth flag and takes this setting from
    // the monitor itself.
    m_monitor.setEnabled(enabled);
    // The restart takes up the new setting at once; the Wi-Fi readings keep following the
    // bandwidth module's collection switch.
    m_monitor.restart(m_model.state().settings.bandwidth.collect);
}

void SystemMonitoringSettings::sync()
{
    // Without the blocker, a setting changed elsewhere would flip the box, fire toggled and run
    // change(), restarting the monitor from within its own signal.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(m_monitor.enabled());
}

} // namespace tallyvane
