/*
 * Lets the user pick one panel meter, switch its item on or off and edit its own settings
 * underneath. The choice itself is kept in the model: a segment click stores the meter there, and
 * the change signal leads to sync(), which marks the segment, reads the visibility and swaps the
 * settings view if the meter is a different one. Visibility has two homes, so reading and writing
 * both branch on "system".
 */
#include "Tallyvane/Settings/MenuBarPane.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Settings/SettingsContext.h"
#include "Tallyvane/Settings/SettingsForm.h"
#include "Tallyvane/Settings/SettingsPaneSlots.h"
#include "Tallyvane/System/SystemMenuPreferences.h"
#include "Tallyvane/System/Widgets/SystemMenuSettings.h"

namespace tallyvane {

namespace {

// The module a meter text names; the weather for anything else.
Module menuBarModule(const std::string& meter)
{
    return moduleFromRawValue(meter).value_or(Module::weather);
}

} // namespace

MenuBarPane::MenuBarPane(const SettingsContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_picker(new QButtonGroup(this))
    , m_visible(SettingsForm::toggle(QStringLiteral("Show in panel")))
    , m_settingsHolder(new QVBoxLayout)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The row and its footnote stand centred over the chosen meter's settings, which keep the
    // whole width.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(new QLabel(QStringLiteral("Meter"), this));
    static constexpr std::array<const char*, 4> kTitles { "Weather", "Bandwidth", "Models", "System" };
    // The index serves as the button's id and as the position in both kTitles and kMeters, so the
    // two arrays must keep the same order. Id 2, for example, is titled "Models" and chooses
    // "models".
    for (int index = 0; index < int(kMeters.size()); ++index) {
        auto* segment = new QToolButton(this);
        segment->setText(QString::fromUtf8(kTitles[std::size_t(index)]));
        segment->setCheckable(true);
        m_picker->addButton(segment, index);
        row->addWidget(segment);
    }
    m_picker->setExclusive(false); // a meter outside the four selects no segment
    row->addSpacing(12);
    row->addWidget(m_visible);
    row->addStretch(1);
    layout->addLayout(row);
    auto* footnote = SettingsForm::footnote(QStringLiteral(
        "Hiding an item keeps its monitoring running. Background updates are controlled in each meter\u2019s settings."));
    footnote->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(footnote);
    m_settingsHolder->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_settingsHolder);
    layout->addStretch(1);

    connect(m_picker, &QButtonGroup::idClicked, this,
        [this](int id) { m_context.model.setMenuBarMeter(kMeters[std::size_t(id)]); });
    connect(m_visible, &QCheckBox::clicked, this, &MenuBarPane::setVisibleItem);
    connect(&m_context.model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::menuBarMeter || field == AppModelField::settings)
            sync();
    });
    // The system preferences can be absent. They have their own signal because the system item's
    // visibility is not part of the model's settings.
    if (m_context.systemMenu)
        connect(m_context.systemMenu, &SystemMenuPreferences::changed, this, &MenuBarPane::sync);
    sync();
}

void MenuBarPane::sync()
{
    const auto& state = m_context.model.state();
    for (int index = 0; index < int(kMeters.size()); ++index)
        m_picker->button(index)->setChecked(state.menuBarMeter == kMeters[std::size_t(index)]);
    if (state.menuBarMeter == "system")
        m_visible->setChecked(m_context.systemMenu && m_context.systemMenu->visible());
    else
        m_visible->setChecked(state.settings[menuBarModule(state.menuBarMeter)].visible);
    // Disabled in one case alone: the system meter is chosen and there are no preferences to write
    // to.
    m_visible->setEnabled(state.menuBarMeter != "system" || m_context.systemMenu);
    // Rebuilding just for another meter keeps the controls the user is working in when a mere
    // setting changes. m_shownMeter starts empty, so the first sync() builds the view for any
    // named meter.
    if (state.menuBarMeter != m_shownMeter)
        rebuildSettings();
}

void MenuBarPane::rebuildSettings()
{
    m_shownMeter = m_context.model.state().menuBarMeter;
    // The QPointer turns null by itself on deletion, so a branch below that makes nothing leaves
    // no stale pointer behind.
    delete m_settings;
    if (m_shownMeter == "system") {
        if (m_context.systemMenu)
            m_settings = new SystemMenuSettings(*m_context.systemMenu, this);
    } else {
        static constexpr std::array<std::pair<Module, SettingsSlot>, 3> kSlots { {
            { Module::weather, SettingsSlot::weatherSettings },
            { Module::bandwidth, SettingsSlot::bandwidthSettings },
            { Module::models, SettingsSlot::modelSettings },
        } };
        // A meter text that names no module falls back to weather, so the weather settings show
        // although no segment is marked.
        const Module module = menuBarModule(m_shownMeter);
        for (const auto& [slotModule, slot] : kSlots)
            if (slotModule == module)
                m_settings = m_context.panes.make(slot, m_context, true);
    }
    // Still null if the system preferences are absent or the slot yielded no view; the holder then
    // stays empty.
    if (m_settings)
        m_settingsHolder->addWidget(m_settings);
}

void MenuBarPane::setVisibleItem(bool visible)
{
    const std::string& meter = m_context.model.state().menuBarMeter;
    if (meter == "system") {
        if (m_context.systemMenu)
            m_context.systemMenu->setVisible(visible);
        return;
    }
    // The model takes the settings as a whole, so the current ones are copied and one flag is
    // changed. Starting from anything but the current state would undo other changes.
    AppSettings settings = m_context.model.state().settings;
    settings[menuBarModule(meter)].visible = visible;
    m_context.model.setSettings(std::move(settings));
}

} // namespace tallyvane
