/*
 * Builds the scrolling system analysis page: a tab picker, a history window picker, a paused line,
 * the content of the shown tab and a closing text. Tab changes, window changes and monitor
 * publishes all lead to sync, which compares a short text describing the wanted content with the
 * one last built. When they differ, rebuild replaces the tab content through one of the build
 * methods; otherwise the closures in m_updates refresh the texts of the widgets already there. The
 * chosen tab lives in the model and the day count in the defaults store.
 */
#include "Tallyvane/System/Analysis/SystemAnalysisView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "Platform/Linux/MachineSize.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/ReadingNotes.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/KeptWidgets.h"
#include "Tallyvane/Kit/ReadingOrder.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/System/Analysis/AnalysisTileView.h"
#include "Tallyvane/System/Analysis/GaugeHistory.h"
#include "Tallyvane/System/Analysis/SystemAnalysisContent.h"
#include "Tallyvane/System/Analysis/SystemMeasurements.h"
#include "Tallyvane/System/Analysis/SystemOverview.h"
#include "Tallyvane/System/Analysis/TileGrid.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

namespace {

namespace Content = SystemAnalysisContent;

QLabel* pageText(const QString& text, TextStyle style, Tone tone, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(text, parent);
    TextStyles::apply(*label, style, tone);
    label->setWordWrap(true);
    return label;
}

// A row of checkable buttons, one of which is on: the segmented picker of the page.
QWidget* segmented(const QString& title, const std::vector<std::pair<QString, int>>& choices, QButtonGroup* group)
{
    auto* row = new QWidget;
    row->setAccessibleName(title);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& [label, id] : choices) {
        auto* button = new QToolButton(row);
        button->setText(label);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The id is what idClicked later reports, so each caller picks one it can use directly: an
        // index into kTabs or a day count. It must not be -1, which Qt takes as a request to
        // assign an id itself.
        group->addButton(button, id);
        layout->addWidget(button);
    }
    group->setExclusive(true);
    return row;
}

QWidget* labelledRow(const QString& label, QLabel* value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TextStyles::plainLabel(label, row));
    layout->addStretch(1);
    // The row takes over the label, whatever parent it was made with, so the label is destroyed
    // with the row.
    value->setParent(row);
    layout->addWidget(value);
    return row;
}

// One recorded power state: its interval's time and what powered it.
class PowerStateRow : public QWidget {
public:
    explicit PowerStateRow(QWidget* parent)
        : QWidget(parent)
        , m_time(pageText({}, TextStyle::caption, Tone::primary, this))
        , m_state(pageText({}, TextStyle::caption, Tone::primary, this))
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_time);
        layout->addStretch(1);
        layout->addWidget(m_state);
    }
    // Runs for a new row and again on later updates, so a text is written only when it differs
    // from the one on show.
    void set(const Content::PowerState& state)
    {
        const QString time = QString::fromStdString(state.time);
        const QString shown = QString::fromStdString(state.state);
        if (m_time->text() != time)
            m_time->setText(time);
        if (m_state->text() != shown)
            m_state->setText(shown);
    }

private:
    QLabel* m_time;
    QLabel* m_state;
};

// The column's layout makes the items children of the column; the column itself has no parent
// until the caller places it.
QWidget* stack(std::initializer_list<QWidget*> items)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget* item : items)
        layout->addWidget(item);
    return column;
}

} // namespace

// The services not named here keep their default values.
SystemAnalysisView::SystemAnalysisView(AppModel& model, SystemMonitor& monitor, QWidget* parent)
    : SystemAnalysisView(Services { .model = model, .monitor = monitor }, parent)
{
}

SystemAnalysisView::SystemAnalysisView(Services services, QWidget* parent)
    : QScrollArea(parent)
    , m_services(std::move(services))
    , m_tabs(new QButtonGroup(this))
    , m_windows(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("systemAnalysis"));
    makeScrollingPage(*this);
    // Nothing stored counts as 1, and a stored number that is not an offered window is also read
    // as 1. The stored number itself is left alone here; showEvent corrects it.
    m_days = Content::windowDays(m_services.model.defaults().number(Content::kDaysKey).value_or(1));

    auto* page = new QWidget;
    m_page = new QVBoxLayout(page);
    m_page->setContentsMargins(16, 16, 16, 16);
    m_page->setSpacing(14);

    std::vector<std::pair<QString, int>> tabs;
    // The button id is the tab's index in kTabs, which the click handler and sync both rely on to
    // get from button to tab and back.
    for (std::size_t index = 0; index < Content::kTabs.size(); ++index)
        tabs.emplace_back(QString::fromUtf8(Content::kTabs[index].label), int(index));
    m_page->addWidget(segmented(QStringLiteral("System detail"), tabs, m_tabs));

    auto* history = new QWidget;
    auto* historyRow = new QHBoxLayout(history);
    historyRow->setContentsMargins(0, 0, 0, 0);
    historyRow->addWidget(pageText(QStringLiteral("History"), TextStyle::caption, Tone::secondary, history));
    std::vector<std::pair<QString, int>> windows;
    // Here the button id is the day count itself, 1, 7 or 30, so a click can go straight to
    // setDays and sync can look the button up by m_days.
    for (const auto& [label, days] : Content::kWindows)
        windows.emplace_back(QString::fromUtf8(label), days);
    QWidget* windowPicker = segmented(QStringLiteral("System history"), windows, m_windows);
    windowPicker->setMaximumWidth(270);
    historyRow->addWidget(windowPicker);
    historyRow->addStretch(1);
    m_page->addWidget(history);

    m_page->addWidget(pageText(QString::fromUtf8(Content::kMinuteAverages), TextStyle::caption, Tone::secondary, page));
    m_paused = new AnalysisState(
        QString::fromUtf8(Content::kPaused), true, [this] { m_services.model.openSettings("system"); }, page);
    m_page->addWidget(m_paused);
    m_closing = pageText(QString::fromUtf8(Content::kClosing), TextStyle::caption, Tone::secondary, page);
    m_page->addWidget(m_closing);
    // The stretch takes up spare height, so a short tab stays at the top of the page.
    m_page->addStretch(1);
    // The scroll area owns the page from here on.
    setWidget(page);

    // A click only writes the tab to the model; the page follows when the model reports the
    // systemDetail change. idClicked comes from clicks and not from setChecked, so sync can set
    // the buttons without starting a loop.
    connect(m_tabs, &QButtonGroup::idClicked, this,
        [this](int index) { m_services.model.setSystemDetail(Content::kTabs[std::size_t(index)].id); });
    connect(m_windows, &QButtonGroup::idClicked, this, [this](int days) { setDays(days); });
    connect(&m_services.model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::systemDetail)
            sync();
    });
    connect(&m_services.monitor, &SystemMonitor::changed, this, &SystemAnalysisView::sync);
    sync();
}

MeterPageActions SystemAnalysisView::actions()
{
    MeterPageActions actions;
    actions.canRefresh = true;
    // The closure captures this view, so the returned actions must not be used after the view is
    // gone.
    actions.exportCSV = [this] { exportCSV(); };
    actions.canExport = !m_services.monitor.archive().buckets.empty();
    return actions;
}

void SystemAnalysisView::exportCSV()
{
    // Panels passed in with the services take precedence; without them the desktop ones are made
    // with this view.
    SystemMeasurements::exportSystemMeasurements(
        m_services.monitor, m_services.panels ? *m_services.panels : AnalysisExport::desktopPanels(this));
}

void SystemAnalysisView::setDays(int days)
{
    // Brings the count to an offered window before it is kept and stored: 5 becomes 1. The day
    // count is part of shape(), so a real change makes the sync below rebuild the history cards.
    m_days = Content::windowDays(double(days));
    m_services.model.defaults().set(Content::kDaysKey, { double(m_days) });
    sync();
}

std::string SystemAnalysisView::shownTab() const
{
    // Content::shownTab may return a view into the model's state, so the text is copied before the
    // model can change it.
    return std::string(Content::shownTab(m_services.model.state().systemDetail));
}

std::vector<GaugeHistory*> SystemAnalysisView::histories() const
{
    if (!m_tabContent)
        return {};
    // The search goes through all depths, so cards nested inside other widgets of the tab would be
    // found too.
    const auto found = m_tabContent->findChildren<GaugeHistory*>();
    return std::vector<GaugeHistory*>(found.begin(), found.end());
}

void SystemAnalysisView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    const auto stored = m_services.model.defaults().number(Content::kDaysKey);
    // Replaces a stored count that is no offered window: 14 is read as 1, differs from 14, and 1
    // is stored. When nothing is stored, nothing is written.
    if (stored && Content::windowDays(stored) != *stored)
        setDays(1);
    // The page already shows an unknown detail as the memory tab; this makes the model say the
    // same.
    if (!Content::isTab(m_services.model.state().systemDetail))
        m_services.model.setSystemDetail("memory");
}

// Holds what decides which widgets exist, for example "battery/7/1" for the battery tab over 7
// days with an internal battery. Anything that changes the set of widgets must be part of it,
// since otherwise sync would only refresh the old ones. The battery mode counts on every tab, so a
// change of mode rebuilds whichever tab is shown.
std::string SystemAnalysisView::shape() const
{
    const auto battery = Content::batteryMode(m_services.monitor.latest());
    return shownTab() + "/" + std::to_string(m_days) + "/" + std::to_string(int(battery));
}

void SystemAnalysisView::sync()
{
    const std::string tab = shownTab();
    for (std::size_t index = 0; index < Content::kTabs.size(); ++index)
        if (tab == Content::kTabs[index].id)
            m_tabs->button(int(index))->setChecked(true);
    // QButtonGroup returns null for an id it does not have, hence the test.
    if (auto* button = m_windows->button(m_days))
        button->setChecked(true);
    m_paused->setVisible(!m_services.monitor.enabled());
    // Readings arrive often while the shape seldom changes, so the normal path keeps the widgets
    // and only refreshes their contents.
    if (shape() != m_builtShape)
        rebuild();
    else
        for (const auto& update : m_updates)
            update();
    // The dynamic property remembers the last announced state. Before it is first set it reads as
    // false, so an empty archive announces nothing and the first recorded bucket emits
    // actionsChanged once.
    const bool couldExport = actions().canExport;
    if (couldExport != property("canExport").toBool()) {
        setProperty("canExport", couldExport);
        emit actionsChanged();
    }
}

void SystemAnalysisView::rebuild()
{
    // The closures hold raw pointers to widgets inside the old content, so they are dropped along
    // with it. The build methods called below fill the list again for the new widgets.
    m_updates.clear();
    // Destroying the widget also takes it out of the page's layout, so the insertion below finds
    // the paused line with nothing of the old tab after it.
    delete m_tabContent;
    m_tabContent = new QWidget;
    auto* column = new QVBoxLayout(m_tabContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    const std::string tab = shownTab();
    if (tab == "summary")
        buildSummary(column);
    else if (tab == "cpu")
        buildCPU(column);
    else if (tab == "storage")
        buildStorage(column);
    else if (tab == "battery")
        buildBattery(column);
    else if (tab == "gpu")
        buildGPU(column);
    else
        buildMemory(column);
    // Below the paused line, above the closing text, and read there too.
    m_page->insertWidget(m_page->indexOf(m_paused) + 1, m_tabContent);
    ReadingOrder::placeAfter(*m_tabContent, m_paused);
    // Recorded once the content stands, so the next sync with the same tab, days and battery mode
    // takes the refresh path.
    m_builtShape = shape();
}

// Calls `text` once for the first reading and then moves it into m_updates, where each refresh
// calls it again. The label must therefore stay alive until the next rebuild, which holds for one
// placed inside the tab content.
QLabel* SystemAnalysisView::boundLabel(std::function<std::string()> text, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(QString::fromStdString(text()), parent);
    m_updates.push_back([label, text = std::move(text)] { label->setText(QString::fromStdString(text())); });
    return label;
}

// Makes the tiles from a first call of `tiles` and keeps the function for refreshes. The adaptive
// form uses a TileGrid with a minimum tile width of 120; the other puts the tiles in a single row
// with equal stretch.
QWidget* SystemAnalysisView::tileGrid(std::function<std::vector<AnalysisTile>()> tiles, bool adaptive)
{
    QWidget* holder;
    if (adaptive) {
        auto* grid = new TileGrid({ .fixed = 0, .minimumWidth = 120, .columnSpacing = 12, .rowSpacing = 10 });
        for (const AnalysisTile& tile : tiles())
            grid->addTile(makeTile(tile));
        holder = grid;
    } else {
        // A row of tiles aligned at their tops.
        holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        for (const AnalysisTile& tile : tiles())
            row->addWidget(makeTile(tile), 1, Qt::AlignTop);
    }
    // Matches shown tiles with new ones by index and rewrites the value text alone; titles,
    // details and colours stay as first built. A tile whose title or detail changes with the
    // readings would need an update of its own.
    m_updates.push_back([holder, tiles = std::move(tiles)] {
        const auto now = tiles();
        // Only direct children are searched, so the tiles must have the holder itself as their
        // parent.
        const auto shown = holder->findChildren<AnalysisMetric*>(QString(), Qt::FindDirectChildrenOnly);
        // Stops at the shorter of the two lists, so a differing count leaves the surplus tiles
        // untouched and does not read past the end.
        for (qsizetype index = 0; index < shown.size() && std::size_t(index) < now.size(); ++index)
            shown[index]->valueLabel()->setText(QString::fromStdString(now[std::size_t(index)].value));
    });
    return holder;
}

// Adds up to `count` of the tab's cards, starting at index `first`, and stops at the end of the
// list. The memory tab calls it with (0, 1) and (1, 1) to put other content between its two cards.
void SystemAnalysisView::addHistories(QVBoxLayout* column, std::size_t first, std::size_t count)
{
    const auto specs = Content::histories(shownTab(), m_days);
    for (std::size_t index = first; index < first + count && index < specs.size(); ++index)
        column->addWidget(new GaugeHistory(m_services.monitor, specs[index], m_services.clock, m_services.style));
}

void SystemAnalysisView::buildSummary(QVBoxLayout* column)
{
    column->addWidget(new SystemOverview(m_services.monitor, false));
    addHistories(column, 0, 2);
}

void SystemAnalysisView::buildMemory(QVBoxLayout* column)
{
    // The closures below capture the monitor object through this reference, so they stay usable
    // after the method returns, for as long as the monitor lives.
    SystemMonitor& monitor = m_services.monitor;
    column->addWidget(
        new AnalysisSection(QString(), tileGrid([&monitor] { return Content::memoryTiles(monitor.latest()); }, true)));
    addHistories(column, 0, 1);
    auto* definitions = new QWidget;
    auto* rows = new QVBoxLayout(definitions);
    rows->setContentsMargins(0, 0, 0, 0);
    // Fixes the row labels and the number of rows for the life of this tab content; later
    // refreshes change the values only.
    const auto initial = Content::memoryDefinitions(monitor.latest(), monitor.pressure());
    for (std::size_t index = 0; index < initial.size(); ++index) {
        // Each value label builds the whole definitions list again and takes its own entry. The
        // index is not checked there, so memoryDefinitions must return the same number of entries
        // on every call.
        QLabel* value = boundLabel(
            [&monitor, index] {
                return Content::memoryDefinitions(monitor.latest(), monitor.pressure())[index].second;
            },
            definitions);
        rows->addWidget(labelledRow(QString::fromStdString(initial[index].first), value, definitions));
    }
    rows->addWidget(new ReadingNotes(
        pageText(QString::fromUtf8(Content::kMemoryNotes), TextStyle::caption, Tone::secondary, nullptr)));
    column->addWidget(new AnalysisSection(QStringLiteral("Definitions and pressure"), definitions));
    // The second card, the swap history, goes below the definitions.
    addHistories(column, 1, 1);
}

void SystemAnalysisView::buildCPU(QVBoxLayout* column)
{
    SystemMonitor& monitor = m_services.monitor;
    // The machine's processors, an offline one too; the figures are scaled by those online.
    column->addWidget(new AnalysisSection(QString(),
        tileGrid(
            [&monitor] { return Content::cpuTiles(monitor.latest(), MachineSize::configuredProcessors()); }, true)));
    addHistories(column, 0, 1);
    // Made without a parent; labelledRow takes the label over.
    QLabel* value = boundLabel([&monitor] { return Content::loadAverages(monitor.latest()); }, nullptr);
    column->addWidget(new AnalysisSection(QStringLiteral("Load averages"),
        stack({ labelledRow(QStringLiteral("1 / 5 / 15 minutes"), value, nullptr),
            pageText(QString::fromUtf8(Content::kLoadNote), TextStyle::caption, Tone::secondary, nullptr) })));
}

// The title, the tiles and the measured line each register their own update, so all three follow
// the readings without a rebuild. `key` and `suffix` are kept as bare pointers in a closure that
// outlives the call, so they must point to text that lasts, such as string literals.
AnalysisSection* SystemAnalysisView::measuredSection(std::function<std::string()> title,
    std::function<std::vector<AnalysisTile>()> tiles, const char* key, const char* suffix)
{
    SystemMonitor& monitor = m_services.monitor;
    QLabel* measured = boundLabel(
        [&monitor, key, suffix, style = m_services.style] {
            return Content::measuredLine(monitor.observed(), key, suffix, style);
        },
        nullptr);
    TextStyles::apply(*measured, TextStyle::caption, Tone::secondary);
    // `title` is called here for the first text and only afterwards moved into its update closure;
    // `tiles` is handed on to tileGrid, which keeps it.
    auto* section
        = new AnalysisSection(QString::fromStdString(title()), stack({ tileGrid(std::move(tiles), false), measured }));
    m_updates.push_back(
        [section, title = std::move(title)] { section->titleLabel()->setText(QString::fromStdString(title())); });
    return section;
}

void SystemAnalysisView::buildStorage(QVBoxLayout* column)
{
    SystemMonitor& monitor = m_services.monitor;
    // The volume name serves as the section title, and the last-seen time of the one key
    // "storage.total" stands for the whole section.
    column->addWidget(measuredSection([&monitor] { return monitor.volumeName(); },
        [&monitor] { return Content::storageTiles(monitor.latest()); }, "storage.total", " \u00B7 every five minutes"));
    addHistories(column, 0, 1);
    column->addWidget(new ReadingNotes(
        pageText(QString::fromUtf8(Content::kStorageNotes), TextStyle::caption, Tone::secondary, nullptr)));
}

void SystemAnalysisView::buildBattery(QVBoxLayout* column)
{
    SystemMonitor& monitor = m_services.monitor;
    // The mode is read only while building. This is enough because it is part of shape(), so a
    // battery that turns up while `checking` is shown brings a rebuild. The two early returns
    // leave no update closures behind.
    switch (Content::batteryMode(monitor.latest())) {
    case Content::BatteryMode::none:
        column->addWidget(new AnalysisSection(QString::fromUtf8(Content::kNoBatteryTitle),
            pageText(QString::fromUtf8(Content::kNoBattery), TextStyle::body, Tone::primary, nullptr)));
        return;
    case Content::BatteryMode::checking:
        column->addWidget(new AnalysisState(QString::fromUtf8(Content::kCheckingBattery), false));
        return;
    case Content::BatteryMode::internal:
        break;
    }
    // The section title is the monitor's battery state text, refreshed on each sync.
    column->addWidget(measuredSection([&monitor] { return monitor.batteryState(); },
        [&monitor] { return Content::batteryTiles(monitor.latest()); }, "battery.charge", " \u00B7 every minute"));
    addHistories(column, 0, 1);

    auto* states = new QWidget;
    auto* stateRows = new QVBoxLayout(states);
    stateRows->setContentsMargins(0, 0, 0, 0);
    // The rows get a widget of their own, apart from the note, so placing them again does not
    // disturb the text below.
    auto* list = new QWidget(states);
    list->setObjectName(QStringLiteral("powerStates"));
    stateRows->addWidget(list);
    stateRows->addWidget(
        pageText(QString::fromUtf8(Content::kPowerStatesNote), TextStyle::caption, Tone::secondary, states));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    // The rows stay, newest first, and take the texts of the intervals now listed: a publish adds or
    // drops rows only when the number of recorded intervals changes.
    const auto fill
        = [list, rows, shown = std::make_shared<std::vector<PowerStateRow*>>(), &monitor, style = m_services.style] {
              *shown = keepWidgets(
                  std::move(*shown), Content::powerStates(monitor.archive(), style),
                  [](const PowerStateRow&, const Content::PowerState&) { return true; },
                  [list](const Content::PowerState& state) {
                      auto* row = new PowerStateRow(list);
                      // Filled before it is handed over, so a new row does not appear blank.
                      row->set(state);
                      return row;
                  },
                  [](PowerStateRow& row, const Content::PowerState& state) { row.set(state); });
              // Puts the rows into the layout in list order, so the first row holds the newest
              // interval.
              placeInOrder(*rows, { shown->begin(), shown->end() });
          };
    fill();
    // The stored copy shares the row list with the local closure through the shared_ptr, so the
    // rows made by the call above are the ones later updates reuse.
    m_updates.push_back(fill);
    column->addWidget(new AnalysisSection(QStringLiteral("Recorded power states"), states));
}

// Fixed text only: it registers no updates, and this tab has no history cards.
void SystemAnalysisView::buildGPU(QVBoxLayout* column)
{
    column->addWidget(new AnalysisSection(QString::fromUtf8(Content::kGPUTitle),
        pageText(QString::fromUtf8(Content::kGPU), TextStyle::callout, Tone::primary, nullptr)));
}

} // namespace tallyvane
