/*
 * Keeps a meter picker and the pane below it in step with the central model's settings section. A
 * pick only writes the section to the model; the pane follows when the model reports that the
 * section or the presentation changed, which runs sync. No pane is kept while the model holds no
 * presentation.
 */
#include "Tallyvane/Settings/Panes/MeterAppearanceSettings.h"

#include <QVBoxLayout>

#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/AppModel.h"

namespace tallyvane {

MeterAppearanceSettings::MeterAppearanceSettings(const Services& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_picker(new SegmentedPicker(
          QStringLiteral("Meter"), { { "weather", "Weather" }, { "bandwidth", "Bandwidth" }, { "models", "Models" } }))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("meterAppearanceSettings"));
    setMinimumHeight(510);
    m_layout->setSpacing(16);
    m_layout->addWidget(m_picker, 0, Qt::AlignLeft);
    connect(m_picker, &SegmentedPicker::picked, this,
        [this](const std::string& meter) { m_services.model.setSettingsSection(meter); });
    connect(&m_services.model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::settingsSection || field == AppModelField::presentationReady)
            sync();
    });
    sync();
}

std::string MeterAppearanceSettings::meterOf(const std::string& section)
{
    return section == "bandwidth" || section == "models" ? section : std::string("weather");
}

void MeterAppearanceSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_services.model.state().settingsSection == "general")
        m_services.model.setSettingsSection("weather");
}

void MeterAppearanceSettings::sync()
{
    const auto& section = m_services.model.state().settingsSection;
    m_picker->setCurrent(section);
    const bool present = m_services.model.presentation() != nullptr;
    const auto meter = present ? meterOf(section) : std::string();
    // A section that maps to the same meter keeps its live pane, so going from "weather" to an
    // unknown section rebuilds nothing. A pane deleted elsewhere leaves the QPointer null and is
    // made again.
    if (m_pane && meter == m_paneMeter)
        return;
    if (m_pane) {
        // deleteLater waits for the event loop, so the old pane is hidden first and does not show
        // beside its successor.
        m_pane->hide();
        m_pane->deleteLater();
    }
    m_paneMeter = meter;
    m_pane = present && m_services.meterPane ? m_services.meterPane(meter) : nullptr;
    if (m_pane)
        m_layout->addWidget(m_pane, 1);
}

} // namespace tallyvane
