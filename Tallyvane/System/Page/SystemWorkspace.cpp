/*
 * Builds the scrolling system page and keeps it current while reusing its widgets where it can.
 * Monitor signals, period choices and opened rows are gathered by scheduleRefresh into one refresh
 * on a later turn of the event loop; a tick calls refresh directly. A refresh sets new figures in
 * place where the structure allows and otherwise replaces a section, while redraw makes a new
 * page, as when the width crosses the breakpoint or monitoring is paused or resumed. The memory
 * and CPU sections are guarded by keys that hold the colour order, so currentFrame must run before
 * a key is made.
 */
#include "Tallyvane/System/Page/SystemWorkspace.h"

#include <algorithm>
#include <utility>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "MeterCore/Utf8Text.h"
#include "Platform/Linux/MachineSize.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/System/Page/BatteryStorage.h"
#include "Tallyvane/System/Page/CPUStackContent.h"
#include "Tallyvane/System/Page/MemoryInsights.h"
#include "Tallyvane/System/Page/SystemHistoryCharts.h"
#include "Tallyvane/System/Page/SystemPageBlocks.h"
#include "Tallyvane/System/Page/SystemPageFrame.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

namespace {

// From this page width on, the cards stand in a row and battery beside storage; at 759 everything
// is one column. The resize check and the builders must use the same limit, or a crossing would go
// unnoticed.
constexpr int kWideWidth = 760;

using SystemPageBlocks::label;

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A grid of label and value rows: labels secondary, values semibold in the first row. The value
// labels are appended to `values`.
QWidget* rowsGrid(const BatteryStorage::Rows& rows, bool firstBold, std::vector<QLabel*>& values)
{
    // Made without a parent: the section it is handed to takes it in.
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    int r = 0;
    for (const auto& [name, value] : rows) {
        grid->addWidget(label(name, content, TextStyle::body, Tone::secondary), r, 0);
        // Appended in row order, so that values[i] belongs to rows[i], which updateRows relies on.
        values.push_back(label(
            value, content, TextStyle::body, Tone::primary, r == 0 && firstBold ? QFont::DemiBold : QFont::Normal));
        grid->addWidget(values.back(), r, 1);
        ++r;
    }
    // Column 2 holds nothing and takes the spare width, which keeps the values next to their names
    // instead of spreading both columns over the card.
    grid->setColumnStretch(2, 1);
    return content;
}

// The width a card needs to read each of its lines whole.
int oneLineWidth(const InsightCard& card)
{
    // The widest of the three lines counts, not their sum: lines of 180, 240 and 210 px with side
    // margins of 12 each give 240 + 24 = 264.
    int widest = 0;
    for (const QLabel* line : { card.questionLabel(), card.headlineLabel(), card.detailLabel() })
        widest = std::max(widest, line->fontMetrics().horizontalAdvance(line->text()));
    const auto margins = card.layout()->contentsMargins();
    return widest + margins.left() + margins.right();
}

void setTextIfChanged(QLabel& label, const QString& text)
{
    // An equal text set again still asks the layouts above for a new size.
    if (label.text() != text)
        label.setText(text);
}

} // namespace

// The initialisers after the first read m_services, not the parameter, which has been moved from
// by then; this holds as long as m_services stays declared before the members that depend on it. A
// processor count or memory size that isn't positive is replaced by the machine's own.
SystemWorkspace::SystemWorkspace(Services services, QWidget* parent)
    : QScrollArea(parent)
    , m_services(std::move(services))
    , m_calendar(m_services.calendar.value_or(Calendar::current()))
    , m_hourCycle(m_services.hourCycle.value_or(ClockText::localeHourCycle()))
    , m_processors(m_services.processors > 0 ? m_services.processors : MachineSize::activeProcessors())
    , m_machineMemory(m_services.machineMemory > 0 ? m_services.machineMemory : MachineSize::machineMemory())
    , m_now(m_services.clock.now())
    , m_minute(new QTimer(this))
{
    makeScrollingPage(*this);
    m_minute->setInterval(30'000);
    // Qt's default coarse timer may be off by 5%, which is 1.5 s at this interval.
    m_minute->setTimerType(Qt::PreciseTimer);
    connect(m_minute, &QTimer::timeout, this, &SystemWorkspace::tick);
    connect(&m_services.monitor, &SystemMonitor::changed, this, [this] { scheduleRefresh(kGaugeParts); });
    connect(
        &m_services.monitor.processes(), &ProcessMonitor::changed, this, [this] { scheduleRefresh(kProcessParts); });
    settleRanges();
    // Fills m_parts, so that a later refresh has widgets to update; without a summary line,
    // refresh falls back to a whole redraw.
    redraw();
    // The desktop turning light or dark makes the per-app sections again on the next turn (their keys
    // hold the appearance), not at the next reading or tick; not at once, while Qt still tells every
    // widget of the change. The first call, made by `follow` itself, finds the page just drawn.
    PaletteFollower::follow(*this, PaletteFollower::Aspect::content, [this, drawn = false]() mutable {
        if (std::exchange(drawn, true))
            scheduleRedraw();
    });
}

void SystemWorkspace::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // The stored ranges may have changed while the page was hidden. The timer runs only between
    // show and hide, but the monitors' signals stay connected and go on refreshing a hidden page.
    settleRanges();
    m_minute->start();
}

void SystemWorkspace::hideEvent(QHideEvent* event)
{
    QScrollArea::hideEvent(event);
    m_minute->stop();
}

void SystemWorkspace::settleRanges()
{
    auto& defaults = m_services.defaults;
    // A missing or unknown value is overwritten with "now", so the stored text and the period the
    // page reads from it agree.
    for (const char* key : { SystemPeriods::kMemoryRangeKey, SystemPeriods::kCPURangeKey }) {
        const auto stored = defaults.text(key);
        if (!stored || !SystemPeriods::isRawValue(*stored))
            defaults.set(key, { std::string("now") });
    }
}

SystemPeriod SystemWorkspace::memoryPeriod() const
{
    return SystemPeriods::fromRawValue(m_services.defaults.text(SystemPeriods::kMemoryRangeKey));
}

SystemPeriod SystemWorkspace::cpuPeriod() const
{
    return SystemPeriods::fromRawValue(m_services.defaults.text(SystemPeriods::kCPURangeKey));
}

void SystemWorkspace::setMemoryPeriod(SystemPeriod period)
{
    m_services.defaults.set(SystemPeriods::kMemoryRangeKey, { std::string(SystemPeriods::rawValue(period)) });
    // No revision moves, but the period is part of memoryKey: the queued pass finds a key that
    // differs from the one built from and renews the section.
    scheduleRedraw();
}

void SystemWorkspace::setCPUPeriod(SystemPeriod period)
{
    m_services.defaults.set(SystemPeriods::kCPURangeKey, { std::string(SystemPeriods::rawValue(period)) });
    scheduleRedraw();
}

void SystemWorkspace::toggleExpanded(const std::string& name)
{
    // erase() returns how many names it removed: 1 closes an open row, 0 means it was closed and
    // is opened now. The set is part of memoryKey but not of cpuKey, so the CPU section isn't
    // rebuilt for it.
    if (!m_expanded.erase(name))
        m_expanded.insert(name);
    scheduleRedraw();
}

void SystemWorkspace::tick()
{
    // The time must move before the refresh, which measures the archive periods from m_now.
    // kTimeParts raises no revision, so a live section keeps its key. An archive section changes
    // when its start passes a bucket: just after midnight the start of "today" jumps to the new
    // day and the count of its buckets drops.
    m_now = m_services.clock.now();
    refresh(kTimeParts);
}

void SystemWorkspace::scheduleRedraw()
{
    // No new readings: the sections whose choices changed are rebuilt.
    scheduleRefresh(0);
}

void SystemWorkspace::scheduleRefresh(unsigned parts)
{
    // The monitors publish one after the other; one refresh answers them all.
    m_dirty |= parts;
    // The parts are already noted in m_dirty, and the call under way will pick them up.
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    QTimer::singleShot(0, this, [this] {
        // A redraw or a tick in between has already taken the noted parts and cleared the flag;
        // this call then has nothing left to do.
        if (m_redrawPending)
            refresh(m_dirty);
    });
}

MeterPageActions SystemWorkspace::actions() const
{
    MeterPageActions offered;
    offered.canRefresh = true;
    // Without a callback exportCSV stays unset; with one, an empty gauge archive still keeps
    // canExport false.
    if (m_services.exportMeasurements) {
        offered.exportCSV = m_services.exportMeasurements;
        offered.canExport = !m_services.monitor.archive().buckets.empty();
    }
    return offered;
}

std::string SystemWorkspace::displayName(const std::string& name) const
{
    // Names come from other processes: never shown with their control characters raw.
    return Utf8Text::visibleControls(m_services.displayName ? m_services.displayName(name) : name);
}

QColor SystemWorkspace::appColor(const std::string& name) const
{
    static const std::array<std::function<QColor()>, 8> palette {
        [] { return QColor(MeterChartStyle::orange()); },
        [] { return QColor(MeterChartStyle::blue()); },
        [] { return QColor(MeterChartStyle::purple()); },
        [] { return QColor(MeterChartStyle::teal()); },
        [] { return QColor(MeterChartStyle::red()); },
        [] { return QColor(MeterChartStyle::yellow()); },
        [] { return QColor(MeterChartStyle::green()); },
        [] { return currentAppearance() == Appearance::dark ? QColor(255, 55, 95) : QColor(255, 45, 85); },
    };
    // paletteIndex() returns 0 to 7, which fits the eight entries. They are functions, not
    // colours, because the table is made once while the colours depend on the appearance at the
    // time of the call. An application outside the order, or a call before the first frame, gives
    // gray.
    const auto index = m_colors ? m_colors->paletteIndex(name) : std::nullopt;
    return index ? palette[*index]() : systemColor(SystemColor::gray);
}

std::function<QColor()> SystemWorkspace::bandColor(const std::string& app) const
{
    // The name is copied, but the page is captured by pointer, so the function must not be called
    // after the page is gone. It looks the colour up at each call and so follows both m_colors and
    // the appearance.
    return [this, app] { return CPUStackContent::bandColor(app, [this](const std::string& name) { return appColor(name); }); };
}

int SystemWorkspace::layoutWidth() const
{
    return viewport()->width();
}

void SystemWorkspace::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Only crossing the limit redraws: from 900 to 800 the layouts adapt by themselves, from 800
    // to 700 the value goes from 1 to 0. width() includes the scroll bar, so a bar that appears or
    // goes can't flip the arrangement.
    if (int(width() >= kWideWidth) != m_builtWide)
        redraw();
}

// Marks the given parts as handled. The revisions are only compared for equality, so what counts
// is that they move when readings arrive. Clearing the flag turns a queued refresh into a no-op,
// so a caller must pass the pending parts in or they are lost.
void SystemWorkspace::absorb(unsigned parts)
{
    m_processRevision += (parts & kProcessParts) ? 1 : 0;
    m_gaugeRevision += (parts & kGaugeParts) ? 1 : 0;
    m_redrawPending = false;
    m_dirty = 0;
}

SystemWorkspace::SectionKey SystemWorkspace::memoryKey(double physical) const
{
    const auto period = memoryPeriod();
    SectionKey key = periodKey(period);
    key.physical = physical;
    if (period == SystemPeriod::now)
        key.gaugeRevision = m_gaugeRevision; // the placement bar reads the gauges
    key.expanded = m_expanded;
    return key;
}

SystemWorkspace::SectionKey SystemWorkspace::cpuKey() const
{
    // No gauge revision, physical memory or opened rows: changes of those leave the CPU section as
    // it is.
    return periodKey(cpuPeriod());
}

SystemWorkspace::SectionKey SystemWorkspace::periodKey(SystemPeriod period) const
{
    SectionKey key;
    key.period = period;
    // Both are read as they stand, so redraw sets m_builtWide, and currentFrame m_colors, before
    // asking for a key.
    key.wide = m_builtWide;
    key.appearance = currentAppearance();
    if (m_colors)
        key.colored = m_colors->names();
    // Live figures change with each reading, so the revision alone tells them apart. For an
    // archive period it stays 0, and the bucket fields below take its place.
    if (period == SystemPeriod::now) {
        key.processRevision = m_processRevision;
        return key;
    }
    const auto& archive = m_services.monitor.processes().archive();
    key.bucketsInPeriod = SystemPageFrame::bucketsFrom(archive, SystemPeriods::start(period, m_now, m_calendar));
    // The count alone would miss a bucket that opens just as another leaves: seven full days of
    // ten-minute buckets stay at 1,008, but the newest start moves on by 600 s. An empty archive
    // gives 0, as back() needs an element.
    key.newestBucket = archive.buckets.empty() ? 0 : unixSeconds(archive.buckets.back().start);
    return key;
}

void SystemWorkspace::redraw()
{
    // Takes in whatever a queued refresh was to handle, so that the revisions are right before the
    // keys are compared.
    absorb(m_dirty);
    // Focus and scroll position are read while the old page is still in place and given back once
    // the new one is set.
    const QString focusedRow = focusedMemoryRow();
    // The full page width, margins included, decides between rows and columns.
    const int width = this->width();
    m_builtWide = int(width >= kWideWidth);
    const int scroll = verticalScrollBar() ? verticalScrollBar()->value() : 0;
    const auto& monitor = m_services.monitor;
    const Frame frame = currentFrame();
    // Both sections share this one object, and its count is read after both are done. The block
    // totals it is given belong to the page and outlive the pass.
    PeriodSummaries summaries(monitor.processes().archive(), m_now, m_calendar, &m_blockTotals);

    const auto [page, columnWidget, column] = makeAnalysisPage();

    m_builtEnabled = monitor.enabled();
    if (!m_builtEnabled)
        column->addWidget(new AnalysisState(
            text("System monitoring paused \u00b7 retained history"), true, m_services.openSettings, columnWidget));
    m_parts.summary = summaryLine(frame);
    column->addWidget(m_parts.summary);
    m_parts.cards = cards(frame, width);
    column->addWidget(m_parts.cards);
    // The sections of per-application readings are the costly ones; unchanged, they move over.
    if (auto key = memoryKey(frame.physical); !m_parts.memory || key != m_memoryKey) {
        // The key is stored only after the section is built from the same frame; the two must
        // change together, or a later pass would keep a stale section.
        m_parts.memory = memorySection(frame, summaries);
        m_memoryKey = std::move(key);
    }
    column->addWidget(m_parts.memory);
    if (auto key = cpuKey(); !m_parts.cpu || key != m_cpuKey) {
        m_parts.cpu = cpuSection(frame, summaries);
        m_cpuKey = std::move(key);
    }
    column->addWidget(m_parts.cpu);
    m_parts.history = historySection(frame);
    column->addWidget(m_parts.history);
    QBoxLayout* pair = width >= kWideWidth ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
    pair->setSpacing(14);
    m_parts.battery = batterySection(frame);
    m_parts.storage = storageSection(frame);
    pair->addWidget(m_parts.battery, 1, width >= kWideWidth ? Qt::AlignTop : Qt::Alignment());
    pair->addWidget(m_parts.storage, 1, width >= kWideWidth ? Qt::AlignTop : Qt::Alignment());
    column->addLayout(pair);
    // A window taller than the page leaves its spare height below the last section; with a
    // stretch of 0, sections that hold charts or stretches would share it and grow.
    column->addStretch(1);
    m_summariesComputed = summaries.computed();

    // QScrollArea deletes the previous page here. A kept memory or CPU section survives because
    // addWidget above has already moved it into the new column, so this must come after all
    // sections are placed.
    setWidget(page);
    verticalScrollBar()->setValue(scroll);
    focusMemoryRow(focusedRow);
    offerActions();
}

void SystemWorkspace::refresh(unsigned parts)
{
    // Pending parts join this pass. Since absorb then empties m_dirty, the redraw below absorbs 0
    // and no revision is raised twice.
    parts |= m_dirty;
    absorb(parts);
    // The paused line comes and goes with the whole page.
    if (!m_parts.summary || m_services.monitor.enabled() != m_builtEnabled) {
        redraw();
        return;
    }
    const Frame frame = currentFrame();
    PeriodSummaries summaries(m_services.monitor.processes().archive(), m_now, m_calendar, &m_blockTotals);
    // Reaches the column through the structure makeAnalysisPage gives the page: the first item of
    // its layout is the column's widget. A change there must be followed here.
    QLayout& column = *widget()->layout()->itemAt(0)->widget()->layout();
    const auto replace = [&column](QWidget*& part, QWidget* fresh) { replaceInLayout(column, part, fresh); };
    const int width = this->width();
    // Both monitors feed the summary line and the cards; the whole-machine gauges the memory
    // placement bar, the history, battery and storage; the readings the memory and CPU sections.
    // What keeps its structure is updated in place.
    setTextIfChanged(*static_cast<QLabel*>(m_parts.summary),
        QString::fromStdString(
            SystemPageFrame::machineSummary(m_processors, frame.physical, frame.snapshot, m_calendar, m_hourCycle)));
    // If the cards can't take the answers in place, they are rebuilt. If they can, cards in a row
    // get new stretch factors, because new text changes the one-line width that decides each
    // card's share.
    if (!showAnswersInCards(
            m_cards, MemoryInsights::memoryInsights(frame.latest, frame.physical, frame.snapshot, m_processors)))
        replace(m_parts.cards, cards(frame, width));
    else if (auto& row = *static_cast<QBoxLayout*>(m_parts.cards->layout()); row.direction() == QBoxLayout::LeftToRight)
        for (auto* card : m_cards)
            row.setStretchFactor(card, oneLineWidth(*card));
    if (auto key = memoryKey(frame.physical); key != m_memoryKey) {
        // Setting figures in place keeps the widgets and with them the focus. Only when that fails
        // is the section replaced, and the focused row's name must then be read before its widget
        // goes.
        if (!updateMemorySection(frame, summaries)) {
            const QString focusedRow = focusedMemoryRow();
            replace(m_parts.memory, memorySection(frame, summaries));
            focusMemoryRow(focusedRow);
        }
        m_memoryKey = std::move(key);
    }
    if (auto key = cpuKey(); key != m_cpuKey) {
        if (!updateCPUSection(frame, summaries))
            replace(m_parts.cpu, cpuSection(frame, summaries));
        m_cpuKey = std::move(key);
    }
    // A pass for process readings alone, or for a changed choice (parts 0), skips history, battery
    // and storage, which read the gauges and the time.
    if (parts & (kGaugeParts | kTimeParts)) {
        if (!m_history || !m_history->update(m_services.monitor.archive(), m_now))
            replace(m_parts.history, historySection(frame));
        const auto& buckets = m_services.monitor.archive().buckets;
        const bool noBattery = BatteryStorage::hasNoBattery(frame.latest);
        // m_batteryRows is empty when the section says there is no battery, so the first test is
        // true when a battery has appeared or gone and the section needs other widgets. Otherwise
        // the rows are updated in place, and rebuilt only if their names or number differ.
        if (noBattery != !m_batteryRows
            || (!noBattery
                && !updateRows(
                    BatteryStorage::batteryRows(frame.latest, m_services.monitor.batteryState(), buckets, m_now),
                    m_batteryRows, m_batteryValues)))
            replace(m_parts.battery, batterySection(frame));
        if (!updateRows(
                BatteryStorage::storageRows(frame.latest, buckets, m_now, m_calendar), m_storageRows, m_storageValues))
            replace(m_parts.storage, storageSection(frame));
    }
    m_summariesComputed = summaries.computed();
    offerActions();
}

SystemWorkspace::Frame SystemWorkspace::currentFrame()
{
    const auto& monitor = m_services.monitor;
    // Made anew for each pass, so names and colours come from the same snapshot as the figures.
    // Frame holds references, not copies, and must not be kept beyond the pass.
    m_colors.emplace(monitor.processes().latest());
    return { monitor.latest(), monitor.processes().latest(),
        SystemPageFrame::physicalMemory(monitor.latest(), m_machineMemory) };
}

void SystemWorkspace::offerActions()
{
    const bool canExport = actions().windowCanExport();
    // m_offeredExport is empty at first and differs from both true and false, so the first call
    // emits; later ones do so only when the answer changes.
    if (canExport != m_offeredExport) {
        m_offeredExport = canExport;
        emit actionsChanged();
    }
}

QWidget* SystemWorkspace::summaryLine(const Frame& frame) const
{
    return label(SystemPageFrame::machineSummary(m_processors, frame.physical, frame.snapshot, m_calendar, m_hourCycle),
        nullptr, TextStyle::caption, Tone::secondary);
}

std::vector<InsightAnswer> SystemWorkspace::memoryInsights() const
{
    const auto& monitor = m_services.monitor;
    return MemoryInsights::memoryInsights(monitor.latest(),
        SystemPageFrame::physicalMemory(monitor.latest(), m_machineMemory), monitor.processes().latest(), m_processors);
}

QWidget* SystemWorkspace::cards(const Frame& frame, int width)
{
    const bool wide = width >= kWideWidth;
    auto* box = new QWidget;
    QBoxLayout* row = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(wide ? 12 : 10);
    // refresh() sets new answers through these pointers, so they must be replaced together with
    // the box.
    m_cards = insightCardList(
        MemoryInsights::memoryInsights(frame.latest, frame.physical, frame.snapshot, m_processors), box);
    for (auto* card : m_cards) {
        card->setObjectName(QStringLiteral("insight"));
        // In a row, the detail wraps where the row is too narrow for all three on one line, so the
        // row never widens the page; each card's share of the row follows its one-line width, so
        // the answers read on one line whenever they can. The lines span the card: left-aligned,
        // the block would take the wrapped detail's own narrower width and cut its second line. In
        // a column every card spans the page's width, so the cards share their edges instead of
        // each centring its own width.
        card->detailLabel()->setWordWrap(wide);
        card->layout()->setAlignment(Qt::AlignTop);
        row->addWidget(card, wide ? oneLineWidth(*card) : 1, wide ? Qt::AlignTop : Qt::Alignment());
    }
    return box;
}

const std::vector<ChartView*>& SystemWorkspace::historyCharts() const
{
    // The caller gets a reference, so the empty list has to outlive the call.
    static const std::vector<ChartView*> none;
    return m_history ? m_history->charts() : none;
}

QWidget* SystemWorkspace::historySection(const Frame&)
{
    // Kept so that refresh can update these charts in place; a new section always brings a new
    // object, and the pointer must follow it.
    m_history = new SystemHistoryCharts(m_services.monitor.archive(), m_now, m_calendar, m_hourCycle);
    return new InsightSection(text("Last 2 days"), text("Whole computer"),
        text("The app\u2019s own records: CPU (hourly or minute average, with the busiest minute), compressed memory "
             "and swap, and battery. Gaps are hours when the computer was asleep or monitoring was off."),
        m_history);
}

QWidget* SystemWorkspace::batterySection(const Frame& frame)
{
    const auto& monitor = m_services.monitor;
    // These labels belong to the section being replaced. rowsGrid only appends, so without
    // clearing, the list would outgrow the rows and updateRows would refuse each update.
    m_batteryValues.clear();
    m_batteryRows.reset();
    if (!BatteryStorage::hasNoBattery(frame.latest))
        m_batteryRows
            = BatteryStorage::batteryRows(frame.latest, monitor.batteryState(), monitor.archive().buckets, m_now);
    QWidget* content = !m_batteryRows
        ? static_cast<QWidget*>(label(BatteryStorage::kNoBattery, nullptr, TextStyle::body, Tone::secondary))
        : rowsGrid(*m_batteryRows, true, m_batteryValues);
    auto* section = new InsightSection(text("Battery"), std::nullopt,
        text("Charge and power source every minute. Drain is the average charge used per hour while on battery, from "
             "the app\u2019s records. Battery health and cycle count aren\u2019t collected yet."),
        content);
    section->setObjectName(QStringLiteral("battery"));
    return section;
}

QWidget* SystemWorkspace::storageSection(const Frame& frame)
{
    // As with the battery, the old labels go before rowsGrid appends the new ones. Storage has no
    // empty form, so its rows are always set.
    m_storageValues.clear();
    m_storageRows = BatteryStorage::storageRows(frame.latest, m_services.monitor.archive().buckets, m_now, m_calendar);
    auto* section = new InsightSection(text("Storage"), std::nullopt,
        text("Free space available for important use on the startup disk, every 5 minutes. Swap files live on this "
             "disk too."),
        rowsGrid(*m_storageRows, true, m_storageValues));
    section->setObjectName(QStringLiteral("storage"));
    return section;
}

} // namespace tallyvane

namespace tallyvane {

bool SystemWorkspace::updateRows(
    const BatteryStorage::Rows& rows, std::optional<BatteryStorage::Rows>& shown, const std::vector<QLabel*>& values)
{
    if (!shown || shown->size() != rows.size() || values.size() != rows.size())
        return false;
    // All names are compared before a label is touched, so a false return leaves the section as it
    // was for the caller to replace.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first != (*shown)[i].first)
            return false;
    // When one value goes from "80%" to "79%", only its label gets a new text and the others cause
    // no layout work.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].second != (*shown)[i].second)
            values[i]->setText(QString::fromStdString(rows[i].second));
    // Remembered as what the labels now show; against an older copy, a value that returned to its
    // former text would be taken as unchanged.
    shown = rows;
    return true;
}

} // namespace tallyvane
