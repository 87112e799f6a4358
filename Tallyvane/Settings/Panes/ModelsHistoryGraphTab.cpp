/*
 * Offers the history graph's options, with the provider toggles driven by a table that pairs each
 * provider with its getter, its setter and its enabled test. The constructor walks the table to
 * make the toggles and their handlers; sync walks it again to load the stored values and decide
 * what can be clicked. Edits go to the preferences, and sync runs on the store's change signal and
 * on the application's presentation event.
 */
#include "Tallyvane/Settings/Panes/ModelsHistoryGraphTab.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/Settings/Panes/PaneControls.h"
#include "Tallyvane/Settings/Panes/SettingsPaneStyle.h"

namespace tallyvane {

namespace {

// Each provider's graph switch, in the graph's order.
struct GraphSwitch {
    // Names the kind when the toggle is made and is the key sync looks up in m_providers. It has
    // to equal that kind's raw value, or at() throws.
    const char* provider;
    bool (ModelsPreferences::*shows)() const;
    void (ModelsPreferences::*setShows)(bool);
    // The provider's own switch: its toggle is disabled while that is off.
    bool (UsageStore::*enabled)() const;
};
// The member pointers let one loop serve all the providers: a further row here yields a toggle,
// its handler and its syncing without changes to either loop.
constexpr GraphSwitch kGraphSwitches[] {
    { "codex", &ModelsPreferences::graphShowsCodex, &ModelsPreferences::setGraphShowsCodex, &UsageStore::codexEnabled },
    { "claude", &ModelsPreferences::graphShowsClaude, &ModelsPreferences::setGraphShowsClaude,
        &UsageStore::claudeEnabled },
    { "gemini", &ModelsPreferences::graphShowsGemini, &ModelsPreferences::setGraphShowsGemini,
        &UsageStore::geminiEnabled },
};

} // namespace

ModelsHistoryGraphTab::ModelsHistoryGraphTab(const ModelsPaneServices& services, QWidget* parent)
    : QWidget(parent)
    , m_store(services.store)
{
    setObjectName(QStringLiteral("modelsHistoryGraphTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto pane = SettingsPaneStyle::form(this);
    layout->addWidget(pane.scroll);
    auto& preferences = m_store.preferences();

    auto* graph = SettingsPaneStyle::section(pane, QStringLiteral("Graph"));
    m_show = PaneControls::toggle(QStringLiteral("Show graph"), graph);
    connect(m_show, &QCheckBox::toggled, this, [&preferences](bool on) { preferences.setShowsHistory(on); });
    m_position = new SegmentedPicker(QStringLiteral("Position"),
        { { std::string(rawValue(HistoryGraphPosition::top)), "Top" },
            { std::string(rawValue(HistoryGraphPosition::bottom)), "Bottom" } });
    graph->addRow(QStringLiteral("Position"), m_position);
    connect(m_position, &SegmentedPicker::picked, this, [&preferences](const std::string& raw) {
        // There is no rejected input: any raw text other than the top value stores bottom.
        preferences.setHistoryPosition(
            raw == rawValue(HistoryGraphPosition::top) ? HistoryGraphPosition::top : HistoryGraphPosition::bottom);
    });

    auto* providers = SettingsPaneStyle::section(pane, QStringLiteral("Providers"));
    for (const auto& graphSwitch : kGraphSwitches) {
        const ModelKind kind { graphSwitch.provider };
        auto* toggle = PaneControls::toggle(QString::fromStdString(kind.displayName()), providers);
        // The setter pointer is captured by value, so each toggle keeps its own row's setter after
        // the loop ends. Ticking the "codex" box calls setGraphShowsCodex(true).
        connect(toggle, &QCheckBox::toggled, this,
            [&preferences, set = graphSwitch.setShows](bool on) { (preferences.*set)(on); });
        m_providers[kind.rawValue] = toggle;
    }
    providers->addRow(
        SettingsPaneStyle::footnote(QStringLiteral("Hidden providers are removed from the graph and legend only.")));

    auto* style = SettingsPaneStyle::section(pane, QStringLiteral("Style"));
    m_shade = PaneControls::toggle(QStringLiteral("Shade below lines"), style);
    connect(m_shade, &QCheckBox::toggled, this, [&preferences](bool on) { preferences.setShadesHistory(on); });
    style->addRow(SettingsPaneStyle::footnote(QStringLiteral("Area fill works best when one provider is selected.")));

    connect(&m_store, &UsageStore::changed, this, &ModelsHistoryGraphTab::sync);
    connect(&services.events, &AppEvents::meterPresentationChanged, this, &ModelsHistoryGraphTab::sync);
    // This has to come after every control is made, since sync dereferences them all, and m_show,
    // m_position and m_shade have no value until the constructor assigns them.
    sync();
}

void ModelsHistoryGraphTab::sync()
{
    const auto& preferences = m_store.preferences();
    const bool shown = preferences.showsHistory();
    PaneControls::setChecked(*m_show, shown);
    m_position->setCurrent(std::string(rawValue(preferences.historyPosition())));
    m_position->setEnabled(shown);
    for (const auto& graphSwitch : kGraphSwitches) {
        auto* toggle = m_providers.at(graphSwitch.provider);
        PaneControls::setChecked(*toggle, (preferences.*graphSwitch.shows)());
        // The tick and the enabled state are worked out separately. With the graph on and Claude's
        // collection off, true && false disables the Claude box while its tick still shows the
        // stored choice; with the graph off, every provider's box is disabled.
        toggle->setEnabled(shown && (m_store.*graphSwitch.enabled)());
    }
    PaneControls::setChecked(*m_shade, preferences.shadesHistory());
    m_shade->setEnabled(shown);
}

} // namespace tallyvane
