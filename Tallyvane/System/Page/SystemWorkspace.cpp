#include "Tallyvane/System/Page/SystemWorkspace.h"

#include <algorithm>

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
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/System/Page/BatteryStorage.h"
#include "Tallyvane/System/Page/MemoryInsights.h"
#include "Tallyvane/System/Page/SystemHistoryContent.h"
#include "Tallyvane/System/Page/SystemPageBlocks.h"
#include "Tallyvane/System/Page/SystemPageFrame.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

namespace {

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
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    int r = 0;
    for (const auto& [name, value] : rows) {
        grid->addWidget(label(name, content, TextStyle::body, Tone::secondary), r, 0);
        values.push_back(label(
            value, content, TextStyle::body, Tone::primary, r == 0 && firstBold ? QFont::DemiBold : QFont::Normal));
        grid->addWidget(values.back(), r, 1);
        ++r;
    }
    grid->setColumnStretch(2, 1);
    return content;
}

// The width a card needs to read each of its lines whole.
int oneLineWidth(const InsightCard& card)
{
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
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_minute->setInterval(30'000);
    m_minute->setTimerType(Qt::PreciseTimer);
    connect(m_minute, &QTimer::timeout, this, &SystemWorkspace::tick);
    connect(&m_services.monitor, &SystemMonitor::changed, this, [this] { scheduleRefresh(kGaugeParts); });
    connect(
        &m_services.monitor.processes(), &ProcessMonitor::changed, this, [this] { scheduleRefresh(kProcessParts); });
    settleRanges();
    redraw();
}

void SystemWorkspace::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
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
    scheduleRedraw();
}

void SystemWorkspace::setCPUPeriod(SystemPeriod period)
{
    m_services.defaults.set(SystemPeriods::kCPURangeKey, { std::string(SystemPeriods::rawValue(period)) });
    scheduleRedraw();
}

void SystemWorkspace::toggleExpanded(const std::string& name)
{
    if (!m_expanded.erase(name))
        m_expanded.insert(name);
    scheduleRedraw();
}

void SystemWorkspace::tick()
{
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
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_redrawPending)
            refresh(m_dirty);
    });
}

MeterPageActions SystemWorkspace::actions() const
{
    MeterPageActions offered;
    offered.canRefresh = true;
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
    const auto index = m_colors ? m_colors->paletteIndex(name) : std::nullopt;
    return index ? palette[*index]() : systemColor(SystemColor::gray);
}

int SystemWorkspace::layoutWidth() const
{
    return viewport()->width();
}

void SystemWorkspace::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (int(width() >= kWideWidth) != m_builtWide)
        redraw();
}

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
    return periodKey(cpuPeriod());
}

SystemWorkspace::SectionKey SystemWorkspace::periodKey(SystemPeriod period) const
{
    SectionKey key;
    key.period = period;
    key.wide = m_builtWide;
    if (period == SystemPeriod::now) {
        key.processRevision = m_processRevision;
        return key;
    }
    const auto& archive = m_services.monitor.processes().archive();
    key.bucketsInPeriod = SystemPageFrame::bucketsFrom(archive, SystemPeriods::start(period, m_now, m_calendar));
    key.newestBucket = archive.buckets.empty() ? 0 : unixSeconds(archive.buckets.back().start);
    return key;
}

void SystemWorkspace::redraw()
{
    absorb(m_dirty);
    // The full page width, margins included, decides between rows and columns.
    const int width = this->width();
    m_builtWide = int(width >= kWideWidth);
    const int scroll = verticalScrollBar() ? verticalScrollBar()->value() : 0;
    const auto& monitor = m_services.monitor;
    const Frame frame = currentFrame();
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

    setWidget(page);
    verticalScrollBar()->setValue(scroll);
    offerActions();
}

void SystemWorkspace::refresh(unsigned parts)
{
    parts |= m_dirty;
    absorb(parts);
    // The paused line comes and goes with the whole page.
    if (!m_parts.summary || m_services.monitor.enabled() != m_builtEnabled) {
        redraw();
        return;
    }
    const Frame frame = currentFrame();
    PeriodSummaries summaries(m_services.monitor.processes().archive(), m_now, m_calendar, &m_blockTotals);
    QLayout& column = *widget()->layout()->itemAt(0)->widget()->layout();
    const auto replace = [&column](QWidget*& part, QWidget* fresh) { replaceInLayout(column, part, fresh); };
    const int width = this->width();
    // Both monitors feed the summary line and the cards; the whole-machine gauges the memory
    // placement bar, the history, battery and storage; the readings the memory and CPU sections.
    // What keeps its structure is updated in place.
    setTextIfChanged(*static_cast<QLabel*>(m_parts.summary),
        QString::fromStdString(
            SystemPageFrame::machineSummary(m_processors, frame.physical, frame.snapshot, m_calendar, m_hourCycle)));
    if (auto answers = MemoryInsights::memoryInsights(frame.latest, frame.physical, frame.snapshot, m_processors);
        answers.size() != m_cards.size())
        replace(m_parts.cards, cards(frame, width));
    else
        for (std::size_t i = 0; i < answers.size(); ++i) {
            m_cards[i]->setAnswer(answers[i]);
            auto& row = *static_cast<QBoxLayout*>(m_parts.cards->layout());
            if (row.direction() == QBoxLayout::LeftToRight)
                row.setStretchFactor(m_cards[i], oneLineWidth(*m_cards[i]));
        }
    if (auto key = memoryKey(frame.physical); key != m_memoryKey) {
        if (!updateMemorySection(frame, summaries))
            replace(m_parts.memory, memorySection(frame, summaries));
        m_memoryKey = std::move(key);
    }
    if (auto key = cpuKey(); key != m_cpuKey) {
        if (!updateCPUSection(frame, summaries))
            replace(m_parts.cpu, cpuSection(frame, summaries));
        m_cpuKey = std::move(key);
    }
    if (parts & (kGaugeParts | kTimeParts)) {
        if (!updateHistory())
            replace(m_parts.history, historySection(frame));
        const auto& buckets = m_services.monitor.archive().buckets;
        const bool noBattery = BatteryStorage::hasNoBattery(frame.latest);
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
    m_colors.emplace(monitor.processes().latest());
    return { monitor.latest(), monitor.processes().latest(),
        SystemPageFrame::physicalMemory(monitor.latest(), m_machineMemory) };
}

void SystemWorkspace::offerActions()
{
    const bool canExport = actions().windowCanExport();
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

namespace {

// What decides the history's widgets: each chart's title, height and legend.
std::vector<std::string> historyShape(const std::vector<SystemHistoryContent::Block>& blocks)
{
    std::vector<std::string> shape;
    for (const auto& block : blocks) {
        std::string key = block.title + '\n' + std::to_string(block.height);
        if (block.legend.size() >= 2)
            for (const auto& series : block.content.series)
                key += '\n' + series.name + '\t' + series.colorKey;
        shape.push_back(std::move(key));
    }
    return shape;
}

} // namespace

void SystemWorkspace::setHistoryReadout(ChartContent& content)
{
    // Weak: the shown history keeps these contents as the bases of its marked copies.
    content.readout = [weakShown = std::weak_ptr(m_historyShown), calendar = m_calendar, cycle = m_hourCycle](
                          double x) -> std::optional<ChartReadout> {
        const auto shown = weakShown.lock();
        if (!shown)
            return std::nullopt;
        const auto* bucket = SystemHistoryContent::nearest(shown->recent, dateFromUnixSeconds(x));
        if (!bucket)
            return std::nullopt;
        const auto local = calendar.local(bucket->start);
        return ChartReadout { x, ClockText::weekday(local) + " " + ClockText::hourMinute(local, cycle), {},
            SystemPageBlocks::kSelectionRuleOpacity };
    };
}

SystemWorkspace::HistoryStamp SystemWorkspace::historyStamp() const
{
    const auto& archive = m_services.monitor.archive();
    return { archive.buckets.size(), archive.buckets.empty() ? 0 : unixSeconds(archive.buckets.front().start),
        archive.lastRecorded ? unixSeconds(*archive.lastRecorded) : 0, unixSeconds(m_now) };
}

bool SystemWorkspace::updateHistory()
{
    if (!m_historyShown)
        return false;
    // The monitor also announces each per-application reading: the same gauges at the same time
    // draw the same charts.
    const auto stamp = historyStamp();
    if (stamp == m_historyStamp)
        return true;
    const bool sameGauges = std::get<0>(stamp) == std::get<0>(m_historyStamp)
        && std::get<1>(stamp) == std::get<1>(m_historyStamp) && std::get<2>(stamp) == std::get<2>(m_historyStamp);
    m_historyStamp = stamp;
    auto recent = SystemHistoryContent::recentBuckets(m_services.monitor.archive().buckets, m_now);
    if (sameGauges && recent == m_historyShown->recent) {
        // Only the clock moved and no bucket left the 48 hours: the same series over a later range.
        const auto [from, to] = SystemHistoryContent::timeRange(recent, m_now);
        for (std::size_t i = 0; i < m_historyCharts.size(); ++i) {
            auto& base = m_historyShown->bases[i];
            base.xDomain = std::pair(unixSeconds(from), unixSeconds(to));
            m_historyCharts[i]->setContent(base);
        }
        return true;
    }
    auto blocks = SystemHistoryContent::blocks(recent, m_now);
    if (blocks.size() != m_historyCharts.size() || historyShape(blocks) != m_historyShape)
        return false;
    m_historyShown->recent = std::move(recent);
    m_historyShown->bases.clear();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        setHistoryReadout(blocks[i].content);
        m_historyShown->bases.push_back(blocks[i].content);
        m_historyCharts[i]->setContent(std::move(blocks[i].content));
    }
    return true;
}

QWidget* SystemWorkspace::historySection(const Frame&)
{
    // A new record for the new charts: the replaced charts' connections keep the former one.
    m_historyShown = std::make_shared<HistoryShown>();
    m_historyStamp = historyStamp();
    m_historyShown->recent = SystemHistoryContent::recentBuckets(m_services.monitor.archive().buckets, m_now);
    auto blocks = SystemHistoryContent::blocks(m_historyShown->recent, m_now);
    m_historyShape = historyShape(blocks);
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    auto* readout = label(" ", content, TextStyle::caption);
    m_historyCharts.clear();
    for (auto& block : blocks) {
        auto* box = new QVBoxLayout;
        box->setSpacing(2);
        auto* header = new QHBoxLayout;
        header->setSpacing(10);
        header->addWidget(label(block.title, content, TextStyle::caption, Tone::primary, QFont::DemiBold));
        if (block.legend.size() >= 2)
            for (const auto& series : block.content.series) {
                header->addWidget(
                    SystemPageBlocks::swatch(MeterChartStyle::byKey(series.colorKey)->resolve(), content));
                header->addWidget(label(series.name, content, TextStyle::caption2, Tone::secondary));
            }
        header->addStretch(1);
        box->addLayout(header);
        auto* chart = new ChartView(content);
        chart->setCalendar(m_calendar);
        chart->setHourCycle(m_hourCycle);
        chart->setFixedHeight(block.height);
        setHistoryReadout(block.content);
        m_historyShown->bases.push_back(block.content);
        chart->setContent(std::move(block.content));
        box->addWidget(chart);
        stack->addLayout(box);
        m_historyCharts.push_back(chart);
    }
    stack->addWidget(readout);
    // One selection for the three charts: the pointer over one marks its time in the others and
    // writes the read-out of the nearest bucket under them.
    for (std::size_t i = 0; i < m_historyCharts.size(); ++i) {
        auto* chart = m_historyCharts[i];
        connect(chart, &ChartView::readoutChanged, readout,
            [this, i, chart, readout, shown = m_historyShown, charts = m_historyCharts] {
                const auto current = chart->currentReadout();
                const auto* bucket
                    = current ? SystemHistoryContent::nearest(shown->recent, dateFromUnixSeconds(current->x)) : nullptr;
                // The battery part goes with the battery chart.
                const bool battery = bucket && SystemHistoryContent::holdsBattery(shown->recent);
                readout->setText(bucket ? QString::fromStdString(
                                     SystemHistoryContent::readout(*bucket, battery, m_calendar, m_hourCycle))
                                        : QStringLiteral(" "));
                for (std::size_t other = 0; other < charts.size(); ++other) {
                    if (other == i)
                        continue;
                    auto marked = shown->bases[other];
                    if (current) {
                        ChartSeries rule;
                        rule.name = "Selected";
                        rule.mark = ChartMark::rule;
                        rule.colorKey = "";
                        rule.fixedColor = ChartView::readoutRuleColor(SystemPageBlocks::kSelectionRuleOpacity);
                        rule.lineWidth = 1;
                        rule.points.push_back({ current->x, kChartGap });
                        marked.series.push_back(std::move(rule));
                    }
                    charts[other]->setContent(std::move(marked));
                }
            });
    }
    return new InsightSection(text("Last 2 days"), text("Whole computer"),
        text("The app\u2019s own records: CPU (hourly or minute average, with the busiest minute), compressed memory "
             "and swap, and battery. Gaps are hours when the computer was asleep or monitoring was off."),
        content);
}

QWidget* SystemWorkspace::batterySection(const Frame& frame)
{
    const auto& monitor = m_services.monitor;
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
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first != (*shown)[i].first)
            return false;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].second != (*shown)[i].second)
            values[i]->setText(QString::fromStdString(rows[i].second));
    shown = rows;
    return true;
}

} // namespace tallyvane
