/*
 * Builds the models settings either as the panel display alone or as three tabs. The tabs'
 * controls write to the store's preferences or to the central model; the store's and the
 * application's signals then run sync, which loads the stored values back into the controls. The
 * provider sections belong to a remembered list of kinds, and sync rebuilds them only when that
 * list differs. A flag set on showing makes each departure from the screen announce the
 * preferences once.
 */
#include "Tallyvane/Settings/Panes/ModelSettingsView.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/Settings/Panes/ModelsHistoryGraphTab.h"
#include "Tallyvane/Settings/Panes/ModelsMenuBarDisplay.h"
#include "Tallyvane/Settings/Panes/PaneControls.h"

namespace tallyvane {

namespace {

// Takes a snapshot in the order ModelKind::all() gives. sync compares it with m_shownKinds element
// by element, so a changed order counts as a change as well as an added or removed kind.
std::vector<std::string> currentKinds()
{
    std::vector<std::string> kinds;
    for (const auto& kind : ModelKind::all())
        kinds.push_back(kind.rawValue);
    return kinds;
}

std::string providerSectionTitle(const ModelKind& kind)
{
    return kind == ModelKind::gemini() ? std::string("Gemini \u00B7 Experimental") : kind.displayName();
}

// The kinds are tested in turn and whatever matches none gets the Gemini text, so a further kind
// needs its own branch above the last return.
const char* providerSourceNote(const ModelKind& kind)
{
    if (kind.isClaudeAccount())
        return "Uses this account's own Claude Code sign-in, checked at most every 5 minutes.";
    if (kind == ModelKind::codex())
        return "Uses your existing Codex sign-in. Nothing needs to stay open.";
    if (kind == ModelKind::claude())
        return "Uses Claude Code's status line, or the opt-in Live check, set up in Settings \u2192 Accounts.";
    return "Uses a Gemini sign-in kept in Tallyvane.";
}

} // namespace

ModelSettingsView::ModelSettingsView(const Services& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("modelsSettingsPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // This early return leaves the tabs and their controls null and makes no connections here.
    // sync must therefore not run in this mode, since it dereferences m_reset and m_pace without a
    // check.
    if (services.menuBarOnly) {
        m_menuBar = new ModelsMenuBarDisplay(services, this);
        layout->addWidget(m_menuBar);
        return;
    }
    m_tabs = SettingsPaneStyle::tabs(this);
    layout->addWidget(m_tabs);
    buildBehaviour();
    m_providersForm = SettingsPaneStyle::tab(*m_tabs, QStringLiteral("Providers"), "server.rack");
    m_history = new ModelsHistoryGraphTab(services);
    m_tabs->addTab(m_history, QStringLiteral("Dropdown history"));
    Symbols::showTabIcon(*m_tabs, *m_history, "chart.line.uptrend.xyaxis");
    m_tabs->setCurrentIndex(0);
    connect(&services.store, &UsageStore::changed, this, &ModelSettingsView::sync);
    connect(&services.events, &AppEvents::meterPresentationChanged, this, &ModelSettingsView::sync);
    // The first run also fills the Providers tab: m_shownKinds starts empty, so a non-empty list
    // of kinds differs from it and the sections are built. The controls and the form it uses have
    // to exist by now.
    sync();
}

ModelSettingsView::~ModelSettingsView()
{
    // Once this destructor has finished, a hide during the base class's destruction no longer
    // reaches this class's hideEvent. A pane deleted while on screen therefore announces here,
    // while its members are still alive.
    announceLeaving();
}

void ModelSettingsView::hideEvent(QHideEvent* event)
{
    announceLeaving();
    QWidget::hideEvent(event);
}

void ModelSettingsView::showEvent(QShowEvent* event)
{
    m_onScreen = true;
    QWidget::showEvent(event);
}

void ModelSettingsView::announceLeaving()
{
    // Once each time the pane leaves the screen, hidden or deleted, whether or not anything changed.
    if (!m_onScreen)
        return;
    // Cleared before the call, so a hide followed by deletion announces once: the destructor finds
    // the flag false and returns.
    m_onScreen = false;
    m_services.store.preferences().notifyPreferencesChanged();
}

void ModelSettingsView::buildBehaviour()
{
    const auto pane = SettingsPaneStyle::tab(*m_tabs, QStringLiteral("Behaviour"), "slider.horizontal.3");
    // The handlers below capture this reference, so the preferences have to live as long as the
    // connections do.
    auto& preferences = m_services.store.preferences();

    auto* reset = SettingsPaneStyle::section(pane, QStringLiteral("Reset Times"));
    SegmentedPicker::Choices modes;
    for (const auto mode : allCases<ResetDisplayMode>())
        modes.emplace_back(rawValue(mode), title(mode));
    m_reset = new SegmentedPicker(QStringLiteral("Reset Times"), modes);
    // The section's title names the picker already.
    reset->addRow(m_reset);
    connect(m_reset, &SegmentedPicker::picked, this, [&preferences](const std::string& raw) {
        // Raw text that matches no mode is dropped and the stored preference stays as it was.
        if (const auto mode = choiceFromRawValue<ResetDisplayMode>(raw))
            preferences.setResetDisplay(*mode);
    });

    auto* warnings = SettingsPaneStyle::section(pane, QStringLiteral("Warnings"));
    m_pace = PaneControls::toggle(QStringLiteral("Usage pace"), warnings);
    connect(m_pace, &QCheckBox::toggled, this, [&preferences](bool on) { preferences.setPaceWarnings(on); });
    m_incidents = PaneControls::toggle(QStringLiteral("Provider incidents"), warnings);
    connect(m_incidents, &QCheckBox::toggled, this, [&preferences](bool on) { preferences.setStatusWarnings(on); });
    auto* statusRow = new QWidget;
    auto* statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(new QLabel(QStringLiteral("Provider Status")), 0, Qt::AlignVCenter);
    statusLayout->addStretch(1);
    m_refresh = new QPushButton(QStringLiteral("Refresh"));
    Symbols::showIcon(*m_refresh, "waveform.path.ecg");
    statusLayout->addWidget(m_refresh, 0, Qt::AlignVCenter);
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        // The callback is empty by default, and calling an empty std::function throws, so a click
        // without one does nothing.
        if (m_services.refreshProviderStatuses)
            m_services.refreshProviderStatuses();
    });
    warnings->addRow(statusRow);
    warnings->addRow(SettingsPaneStyle::footnote(QStringLiteral(
        "Pace warnings turn panel values red. Provider incidents explain whether a live reading may be less "
        "trustworthy.")));
}

// Deletes the old sections at once, so providerSections cannot list them beside the new ones.
// Doing this from a switch's own toggled signal could destroy the sender while it is still
// emitting. The switch map is cleared straight after the deletion because its pointers belonged to
// the old sections.
void ModelSettingsView::rebuildProviders()
{
    // Sections go and come only when the kinds change, never from a switch's own click.
    for (auto* group : m_providersForm.content->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        delete group;
    m_providerSwitches.clear();
    m_shownKinds = currentKinds();
    for (const auto& kind : ModelKind::all()) {
        auto* rows = SettingsPaneStyle::section(m_providersForm, QString::fromStdString(providerSectionTitle(kind)));
        auto* toggle = PaneControls::toggle(QString::fromStdString("Enable " + kind.displayName()), rows);
        toggle->setObjectName(QString::fromStdString(kind.rawValue));
        // The raw value is copied into the handler, because the switch outlives the loop in which
        // kind is valid.
        connect(toggle, &QCheckBox::toggled, this,
            [this, raw = kind.rawValue](bool on) { m_services.model.setProviderEnabled(raw, on); });
        m_providerSwitches[kind.rawValue] = toggle;
        if (kind == ModelKind::gemini()) {
            auto* caveat = SettingsPaneStyle::footnote(
                QString::fromUtf8(ModelKind::geminiCaveat.data(), qsizetype(ModelKind::geminiCaveat.size())));
            caveat->setObjectName(QStringLiteral("geminiCaveat"));
            TextStyles::applyColor(*caveat, MeterChartStyle::orange()); // the orange that reads as text
            rows->addRow(caveat);
        }
        rows->addRow(SettingsPaneStyle::footnote(
            QStringLiteral("Connect and manage this account in Settings \u2192 Accounts.")));
        rows->addRow(SettingsPaneStyle::footnote(QString::fromUtf8(providerSourceNote(kind))));
    }
}

QStringList ModelSettingsView::providerSections() const
{
    QStringList titles;
    // In the panel-only mode the form was never filled in, so its content is null and the list
    // comes back empty.
    if (m_providersForm.content)
        for (auto* group : m_providersForm.content->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
            titles << group->title();
    return titles;
}

QCheckBox* ModelSettingsView::providerSwitch(const std::string& kind) const
{
    // find, unlike operator[], does not insert a null entry for an unknown kind, which the loop in
    // sync would then dereference.
    const auto found = m_providerSwitches.find(kind);
    return found == m_providerSwitches.end() ? nullptr : found->second;
}

void ModelSettingsView::sync()
{
    const auto& preferences = m_services.store.preferences();
    m_reset->setCurrent(std::string(rawValue(preferences.resetDisplay())));
    // PaneControls::setChecked blocks the box's signals, so loading a stored value does not write
    // it back through the toggled handler.
    PaneControls::setChecked(*m_pace, preferences.paceWarnings());
    const bool incidents = preferences.statusWarnings();
    PaneControls::setChecked(*m_incidents, incidents);
    m_refresh->setEnabled(incidents);
    // The rebuild comes before the loop so that new switches get their state in the same pass. If
    // one more Claude account adds a fourth raw value to three, the lists differ, four boxes are
    // made, and each is then set from isProviderEnabled.
    if (m_shownKinds != currentKinds())
        rebuildProviders();
    for (const auto& [kind, toggle] : m_providerSwitches)
        PaneControls::setChecked(*toggle, m_services.model.isProviderEnabled(kind));
}

} // namespace tallyvane
