// The system page's memory and CPU sections.
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "MeterCore/Utf8Text.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/System/Page/CPURows.h"
#include "Tallyvane/System/Page/CPUStackContent.h"
#include "Tallyvane/System/Page/CPUStackView.h"
#include "Tallyvane/System/Page/MemoryBarViews.h"
#include "Tallyvane/System/Page/MemoryInsights.h"
#include "Tallyvane/System/Page/MemoryRows.h"
#include "Tallyvane/System/Page/SystemFormat.h"
#include "Tallyvane/System/Page/SystemPageBlocks.h"
#include "Tallyvane/System/Page/SystemWorkspace.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

namespace {

using SystemPageBlocks::cell;
using SystemPageBlocks::label;

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// A table row that is one button: a click anywhere on it runs the action.
class MemoryRowButton : public QWidget {
public:
    MemoryRowButton(std::function<void()> action, QWidget* parent)
        : QWidget(parent)
        , m_action(std::move(action))
    {
        if (m_action)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_action && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action();
    }

private:
    std::function<void()> m_action;
};

// The chevron before a row's name: turned down while the row is open, invisible when it cannot open.
class RowChevron : public QWidget {
public:
    RowChevron(bool visible, bool open, QWidget* parent)
        : QWidget(parent)
        , m_visible(visible)
        , m_open(open)
    {
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_visible)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(TextStyles::color(Tone::secondary), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.translate(6, 6);
        if (m_open)
            painter.rotate(90);
        painter.drawPolyline(QPolygonF({ QPointF(-1.5, -3.5), QPointF(2, 0), QPointF(-1.5, 3.5) }));
    }

private:
    bool m_visible;
    bool m_open;
};

QColor orange()
{
    return systemColor(SystemColor::orange);
}

QString cpuInfo(int processors)
{
    return utf8("Each app\u2019s share of the processor, stacked, in cores: 1.0 means one core fully busy, and this "
                "computer has ")
        + QString::number(processors)
        + utf8(". Per-app CPU comes from each process\u2019s CPU time, read every 10 seconds. Processes that start and "
               "finish between readings count towards the app that launched them; tools run outside any app are "
               "grouped as Command-line tools. System processes such as the display server and kernel threads are "
               "counted under System.");
}

QString memoryInfo(bool hasFootprints)
{
    if (hasFootprints)
        return utf8("Each block is one app\u2019s total, including its helper processes and any tool servers it "
                    "started. Memory is each process\u2019s footprint, the same figure as System Monitor\u2019s Memory "
                    "column, including processes owned by the system such as the display server. Today and 7 days "
                    "show averages from the app\u2019s per-app history.");
    return utf8("Each block is one app\u2019s total, including its helper processes and any tool servers it started. "
                "Memory counts each process\u2019s resident memory plus its pages that the system has compressed or "
                "swapped to disk, measured by walking its memory regions every 10 minutes. This is close to, but "
                "usually below, System Monitor\u2019s Memory column, which also includes graphics and system "
                "allocations not visible here. Processes owned by the system itself (such as the display server) "
                "can\u2019t be read individually. Today and 7 days show averages from the app\u2019s per-app "
                "history.");
}

QLabel* placeholder(const char* text, QWidget* parent)
{
    auto* result = label(text, parent, TextStyle::body, Tone::secondary);
    result->setContentsMargins(0, 8, 0, 8);
    return result;
}

} // namespace

QWidget* SystemWorkspace::memorySection(const Frame& frame, PeriodSummaries& summaries)
{
    const auto period = memoryPeriod();
    const bool live = period == SystemPeriod::now;
    const auto rows = live ? MemoryRows::live(frame.snapshot) : MemoryRows::fromSummaries(summaries.of(period));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (rows.empty()) {
        layout->addWidget(placeholder(live ? "Reading apps\u2026" : "No history for this period yet.", content));
    } else {
        std::vector<std::pair<std::string, double>> blocks;
        double total = 0;
        for (const auto& row : rows) {
            blocks.emplace_back(row.name, row.memory);
            total += row.memory;
        }
        layout->addWidget(new MemoryStackBar(
            std::move(blocks), frame.physical, [this](const std::string& name) { return appColor(name); },
            [this](const std::string& name) { return displayName(name); }, content));
        if (live && MemoryInsights::isMeasuringMemory(frame.snapshot)) {
            auto* measuring = label("\u231b Measuring compressed memory\u2026", content, TextStyle::caption);
            TextStyles::applyColor(*measuring, orange());
            layout->addWidget(measuring);
        } else if (!live) {
            layout->addWidget(
                label("Average " + SystemFormat::bytes(total), content, TextStyle::caption, Tone::secondary));
        }
        if (live) {
            layout->addSpacing(4);
            layout->addWidget(new MemoryPlacementBar(frame.latest, content));
            if (frame.snapshot && !frame.snapshot->hasFootprints)
                layout->addWidget(label("\u29c9  Estimates", content, TextStyle::caption, Tone::secondary));
        }
        layout->addWidget(memoryTable(frame, rows, live));
    }
    auto* picker = SystemPageBlocks::periodPicker(
        period, [this](SystemPeriod chosen) { setMemoryPeriod(chosen); }, nullptr);
    return new InsightSection(utf8("Memory: who\u2019s holding it"), std::nullopt,
        memoryInfo(frame.snapshot && frame.snapshot->hasFootprints), content, picker);
}

QWidget* SystemWorkspace::memoryTable(const Frame&, const std::vector<MemoryRow>& rows, bool live)
{
    auto* table = new QWidget;
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 6, 0, 6);
    header->addWidget(label("App", table, TextStyle::caption, Tone::secondary));
    header->addStretch(1);
    header->addWidget(
        cell(live ? "Memory" : "Average", 80, Qt::AlignRight, table, TextStyle::caption, Tone::secondary));
    header->addWidget(cell("CPU", 55, Qt::AlignRight, table, TextStyle::caption, Tone::secondary));
    if (live)
        header->addWidget(cell("Processes", 72, Qt::AlignRight, table, TextStyle::caption, Tone::secondary));
    header->addWidget(cell("", 210, Qt::AlignLeft, table));
    column->addLayout(header);
    column->addWidget(SystemPageBlocks::divider(table));

    for (std::size_t i = 0; i < std::min(rows.size(), MemoryRows::kTableRows); ++i) {
        const auto& row = rows[i];
        const bool open = row.app && m_expanded.contains(row.name);
        auto* button
            = new MemoryRowButton(row.app ? std::function<void()>([this, name = row.name] { toggleExpanded(name); })
                                          : std::function<void()>(),
                table);
        button->setAccessibleName(QString::fromStdString(displayName(row.name)));
        auto* line = new QHBoxLayout(button);
        line->setContentsMargins(0, 7, 0, 7);
        line->addWidget(new RowChevron(row.app.has_value(), open, button));
        line->addWidget(SystemPageBlocks::swatch(appColor(row.name), button));
        line->addWidget(label(displayName(row.name), button));
        line->addStretch(1);
        line->addWidget(cell(SystemFormat::bytes(row.memory), 80, Qt::AlignRight, button, TextStyle::body,
            Tone::primary, QFont::DemiBold));
        line->addWidget(cell(SystemFormat::percent(row.cpu), 55, Qt::AlignRight, button));
        if (live)
            line->addWidget(
                cell(row.processes ? std::to_string(*row.processes) : std::string(), 72, Qt::AlignRight, button));
        const auto note = MemoryRows::note(row);
        auto* noteLabel = cell(note.text, 210, Qt::AlignLeft, button, TextStyle::caption, Tone::secondary);
        if (note.orange)
            TextStyles::applyColor(*noteLabel, orange());
        line->addWidget(noteLabel);
        column->addWidget(button);
        if (open)
            for (std::size_t g = 0; g < std::min(row.app->items.size(), MemoryRows::kOpenedGroups); ++g) {
                const auto& group = row.app->items[g];
                auto* groupLine = new QHBoxLayout;
                groupLine->setContentsMargins(34, 4, 0, 4);
                groupLine->setSpacing(8);
                groupLine->addWidget(
                    label(Utf8Text::visibleControls(group.label), table, TextStyle::callout, Tone::secondary));
                for (const auto& tag : MemoryRows::groupTags(group)) {
                    QColor outline = tag.orange ? orange() : TextStyles::color(Tone::secondary);
                    if (!tag.orange)
                        outline.setAlphaF(0.4f);
                    groupLine->addWidget(SystemPageBlocks::tag(
                        tag.text, tag.orange ? orange() : TextStyles::color(Tone::secondary), outline, table));
                }
                groupLine->addStretch(1);
                groupLine->addWidget(cell(SystemFormat::bytes(double(group.estimate)), 80, Qt::AlignRight, table,
                    TextStyle::callout, Tone::secondary));
                groupLine->addWidget(cell(
                    SystemFormat::percent(group.cpu), 55, Qt::AlignRight, table, TextStyle::callout, Tone::secondary));
                groupLine->addWidget(
                    cell(std::to_string(group.count), 72, Qt::AlignRight, table, TextStyle::callout, Tone::secondary));
                groupLine->addWidget(cell("", 210, Qt::AlignLeft, table));
                column->addLayout(groupLine);
            }
        column->addWidget(SystemPageBlocks::divider(table));
    }
    return table;
}

QWidget* SystemWorkspace::cpuSection(const Frame& frame, PeriodSummaries& summaries)
{
    const auto period = cpuPeriod();
    const bool live = period == SystemPeriod::now;
    const auto& processes = m_services.monitor.processes();
    const auto rows
        = live ? CPURows::live(frame.snapshot, processes.live()) : CPURows::fromSummaries(summaries.of(period));
    const auto named = CPURows::namedApps(rows);
    auto series = live
        ? CPURows::liveSeries(processes.live(), named)
        : CPURows::archiveSeries(processes.archive(), *SystemPeriods::start(period, m_now, m_calendar), named);

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_cpuChart = nullptr;
    if (series.empty()) {
        layout->addWidget(placeholder(live ? CPUStackContent::kCollecting : CPUStackContent::kNoHistory, content));
    } else {
        auto* chartColumn = new QVBoxLayout;
        chartColumn->setSpacing(6);
        auto chartContent
            = CPUStackContent::content(series, [this](const std::string& name) { return appColor(name); });
        for (auto& band : chartContent.series)
            band.name = band.name == CPURows::kOther ? band.name : displayName(band.name);
        auto* chart = new CPUStackView(content);
        chart->setCalendar(m_calendar);
        chart->setHourCycle(m_hourCycle);
        chart->setFixedHeight(210);
        // The two read-outs share one copy of the points: a week holds thousands.
        auto shared = std::make_shared<const std::vector<CPUPoint>>(std::move(series));
        chartContent.readout = [shared, live, calendar = m_calendar, cycle = m_hourCycle](double x) {
            return std::optional(ChartReadout {
                x, CPUStackContent::readout(*shared, dateFromUnixSeconds(x), live, calendar, cycle), {} });
        };
        auto legendNames = std::vector<std::pair<std::string, QColor>>();
        for (const auto& band : chartContent.series)
            legendNames.emplace_back(band.name, band.fixedColor);
        chart->setBands(std::move(chartContent));
        m_cpuChart = chart;
        chartColumn->addWidget(chart);
        auto* legend = new QHBoxLayout;
        legend->setSpacing(6);
        for (const auto& [name, color] : legendNames) {
            legend->addWidget(SystemPageBlocks::swatch(color, content));
            legend->addWidget(label(name, content, TextStyle::caption2, Tone::secondary));
            legend->addSpacing(6);
        }
        legend->addStretch(1);
        chartColumn->addLayout(legend);
        auto* readout = label(" ", content, TextStyle::caption);
        connect(chart, &ChartView::readoutChanged, readout, [this, chart, readout, shared, live] {
            const auto current = chart->currentReadout();
            readout->setText(QString::fromStdString(CPUStackContent::readout(*shared,
                current ? std::optional(dateFromUnixSeconds(current->x)) : std::nullopt, live, m_calendar,
                m_hourCycle)));
        });
        chartColumn->addWidget(readout);
        layout->addLayout(chartColumn);
    }

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 6, 0, 6);
    header->addWidget(label("App", content, TextStyle::caption, Tone::secondary));
    header->addStretch(1);
    header->addWidget(cell("Average", 70, Qt::AlignRight, content, TextStyle::caption, Tone::secondary));
    header->addWidget(
        cell(live ? "Busiest" : "Busiest 10 min", 100, Qt::AlignRight, content, TextStyle::caption, Tone::secondary));
    header->addSpacing(14);
    header->addWidget(cell("Biggest process", 280, Qt::AlignLeft, content, TextStyle::caption, Tone::secondary));
    layout->addLayout(header);
    layout->addWidget(SystemPageBlocks::divider(content));
    std::size_t shown = 0;
    for (const auto& row : rows) {
        if (shown == 8)
            break;
        if (!(row.cpu >= 0.5))
            continue;
        ++shown;
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(8);
        line->addWidget(SystemPageBlocks::swatch(appColor(row.name), content));
        line->addWidget(label(displayName(row.name), content));
        line->addStretch(1);
        line->addWidget(cell(SystemFormat::percent(row.cpu), 70, Qt::AlignRight, content, TextStyle::body,
            Tone::primary, QFont::DemiBold));
        line->addWidget(cell(SystemFormat::percent(row.peak), 100, Qt::AlignRight, content));
        line->addSpacing(14);
        line->addWidget(cell(row.top.value_or(""), 280, Qt::AlignLeft, content, TextStyle::body, Tone::secondary));
        layout->addLayout(line);
        layout->addWidget(SystemPageBlocks::divider(content));
    }
    auto* picker = SystemPageBlocks::periodPicker(
        period, [this](SystemPeriod chosen) { setCPUPeriod(chosen); }, nullptr);
    return new InsightSection(utf8("CPU: who\u2019s busy"), std::nullopt, cpuInfo(m_processors), content, picker);
}

} // namespace tallyvane
