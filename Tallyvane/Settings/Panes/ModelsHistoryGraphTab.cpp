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

constexpr const char* kGraphProviders[] { "codex", "claude", "gemini" };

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
    connect(m_show, &QCheckBox::toggled, this,
        [&preferences](bool on) { preferences.setFlag(ModelsFlag::showHistory, on); });
    m_position = new SegmentedPicker(QStringLiteral("Position"),
        { { std::string(rawValue(HistoryGraphPosition::top)), "Top" },
            { std::string(rawValue(HistoryGraphPosition::bottom)), "Bottom" } });
    graph->addRow(QStringLiteral("Position"), m_position);
    connect(m_position, &SegmentedPicker::picked, this, [&preferences](const std::string& raw) {
        preferences.setChoice(
            raw == rawValue(HistoryGraphPosition::top) ? HistoryGraphPosition::top : HistoryGraphPosition::bottom);
    });

    auto* providers = SettingsPaneStyle::section(pane, QStringLiteral("Providers"));
    for (const char* provider : kGraphProviders) {
        auto* toggle = PaneControls::toggle(QString::fromStdString(ModelKind { provider }.displayName()), providers);
        connect(toggle, &QCheckBox::toggled, this,
            [&preferences, provider](bool on) { preferences.setGraphShows(provider, on); });
        m_providers[provider] = toggle;
    }
    providers->addRow(
        SettingsPaneStyle::footnote(QStringLiteral("Hidden providers are removed from the graph and legend only.")));

    auto* style = SettingsPaneStyle::section(pane, QStringLiteral("Style"));
    m_shade = PaneControls::toggle(QStringLiteral("Shade below lines"), style);
    connect(m_shade, &QCheckBox::toggled, this,
        [&preferences](bool on) { preferences.setFlag(ModelsFlag::historyShade, on); });
    style->addRow(SettingsPaneStyle::footnote(QStringLiteral("Area fill works best when one provider is selected.")));

    connect(&m_store, &UsageStore::changed, this, &ModelsHistoryGraphTab::sync);
    connect(&services.events, &AppEvents::meterPresentationChanged, this, &ModelsHistoryGraphTab::sync);
    sync();
}

void ModelsHistoryGraphTab::sync()
{
    const auto& preferences = m_store.preferences();
    const bool shown = preferences.flag(ModelsFlag::showHistory);
    PaneControls::setChecked(*m_show, shown);
    m_position->setCurrent(std::string(rawValue(preferences.choice<HistoryGraphPosition>())));
    m_position->setEnabled(shown);
    for (const auto& [provider, toggle] : m_providers) {
        PaneControls::setChecked(*toggle, preferences.graphShows(provider));
        toggle->setEnabled(shown && m_store.isEnabled(ModelKind { provider }));
    }
    PaneControls::setChecked(*m_shade, preferences.flag(ModelsFlag::historyShade));
    m_shade->setEnabled(shown);
}

} // namespace tallyvane
