#include "Tallyvane/System/Page/SystemHistoryCharts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/System/Page/SystemHistoryContent.h"
#include "Tallyvane/System/Page/SystemPageBlocks.h"

namespace tallyvane {

namespace {

using SystemPageBlocks::label;

// What decides the charts' widgets: each chart's title, height and legend.
std::vector<std::string> shapeOf(const std::vector<SystemHistoryContent::Block>& blocks)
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

SystemHistoryCharts::SystemHistoryCharts(
    const GaugeArchive& archive, Date now, const Calendar& calendar, ClockText::HourCycle cycle, QWidget* parent)
    : QWidget(parent)
    , m_calendar(calendar)
    , m_hourCycle(cycle)
    , m_stamp(stampOf(archive, now))
{
    m_shown->keep(SystemHistoryContent::shownBuckets(SystemHistoryContent::recentBuckets(archive.buckets, now)));
    auto blocks = SystemHistoryContent::blocks(m_shown->recent, now);
    m_shape = shapeOf(blocks);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    m_readout = label(" ", this, TextStyle::caption);
    for (auto& block : blocks) {
        auto* box = new QVBoxLayout;
        box->setSpacing(2);
        auto* header = new QHBoxLayout;
        header->setSpacing(10);
        header->addWidget(label(block.title, this, TextStyle::caption, Tone::primary, QFont::DemiBold));
        if (block.legend.size() >= 2)
            for (const auto& series : block.content.series) {
                header->addWidget(SystemPageBlocks::swatch(
                    [key = series.colorKey] { return MeterChartStyle::byKey(key)->resolve(); }, this));
                header->addWidget(label(series.name, this, TextStyle::caption2, Tone::secondary));
            }
        header->addStretch(1);
        box->addLayout(header);
        auto* chart = new ChartView(this);
        chart->setCalendar(m_calendar);
        chart->setHourCycle(m_hourCycle);
        chart->setFixedHeight(block.height);
        setReadout(block.content);
        SystemHistoryContent::setMarks(block, m_calendar, m_hourCycle);
        m_shown->bases.push_back(block.content);
        chart->setContent(std::move(block.content));
        box->addWidget(chart);
        stack->addLayout(box);
        m_charts.push_back(chart);
    }
    stack->addWidget(m_readout);
    // One selection for the charts: the pointer over one marks its time in the others and writes
    // the read-out of the nearest bucket under them.
    for (std::size_t i = 0; i < m_charts.size(); ++i)
        connect(m_charts[i], &ChartView::readoutChanged, m_readout, [this, i] { showSelection(i); });
}

void SystemHistoryCharts::showSelection(std::optional<std::size_t> selecting)
{
    const auto current = selecting ? m_charts[*selecting]->currentReadout() : std::nullopt;
    m_selecting = current ? selecting : std::nullopt;
    const auto* bucket
        = current ? SystemHistoryContent::nearest(m_shown->recent, dateFromUnixSeconds(current->x)) : nullptr;
    // The battery part goes with the battery chart.
    const bool battery = bucket && SystemHistoryContent::holdsBattery(m_shown->recent);
    m_readout->setText(bucket
            ? QString::fromStdString(SystemHistoryContent::readout(*bucket, battery, m_calendar, m_hourCycle))
            : QStringLiteral(" "));
    for (std::size_t other = 0; other < m_charts.size(); ++other) {
        if (other == selecting)
            continue;
        auto marked = m_shown->bases[other];
        if (current) {
            ChartSeries rule;
            rule.name = "Selected";
            rule.mark = ChartMark::rule;
            rule.colorKey = "secondaryLabel";
            rule.opacity = SystemPageBlocks::kSelectionRuleOpacity;
            rule.lineWidth = 1;
            rule.points.push_back({ current->x, kChartGap });
            marked.series.push_back(std::move(rule));
        }
        m_charts[other]->setContent(std::move(marked));
    }
}

void SystemHistoryCharts::Shown::keep(std::vector<GaugeBucket> shown)
{
    buckets = std::move(shown);
    recent.clear();
    for (const auto& bucket : buckets)
        recent.push_back(&bucket);
}

SystemHistoryCharts::Stamp SystemHistoryCharts::stampOf(const GaugeArchive& archive, Date now)
{
    return { archive.buckets.size(), archive.buckets.empty() ? 0 : unixSeconds(archive.buckets.front().start),
        archive.lastRecorded ? unixSeconds(*archive.lastRecorded) : 0, unixSeconds(now) };
}

void SystemHistoryCharts::setReadout(ChartContent& content)
{
    // Weak: the shown record keeps these contents as the bases of its marked copies.
    content.readout = [weakShown = std::weak_ptr(m_shown), calendar = m_calendar, cycle = m_hourCycle](
                          double x) -> std::optional<ChartReadout> {
        const auto shown = weakShown.lock();
        if (!shown)
            return std::nullopt;
        const auto* bucket = SystemHistoryContent::nearest(shown->recent, dateFromUnixSeconds(x));
        if (!bucket)
            return std::nullopt;
        const auto local = calendar.local(bucket->start);
        return ChartReadout { x, ClockText::weekday(local) + " " + ClockText::hourMinute(local, cycle),
            SystemPageBlocks::kSelectionRuleOpacity };
    };
}

bool SystemHistoryCharts::update(const GaugeArchive& archive, Date now)
{
    // The monitor also announces each per-application reading: the same gauges at the same time
    // draw the same charts.
    const auto stamp = stampOf(archive, now);
    if (stamp == m_stamp)
        return true;
    m_stamp = stamp;
    auto buckets = SystemHistoryContent::shownBuckets(SystemHistoryContent::recentBuckets(archive.buckets, now));
    if (buckets == m_shown->buckets) {
        // Only the clock moved and no bucket left the 48 hours: the same series over a later range.
        const auto [from, to] = SystemHistoryContent::timeRange(m_shown->recent, now);
        for (auto& base : m_shown->bases)
            base.xDomain = std::pair(unixSeconds(from), unixSeconds(to));
        showBases();
        return true;
    }
    Shown shown;
    shown.keep(std::move(buckets));
    auto blocks = SystemHistoryContent::blocks(shown.recent, now);
    if (blocks.size() != m_charts.size() || shapeOf(blocks) != m_shape)
        return false;
    // Moved, the buckets keep their places, and with them the pointers into them.
    m_shown->buckets = std::move(shown.buckets);
    m_shown->recent = std::move(shown.recent);
    m_shown->bases.clear();
    for (auto& block : blocks) {
        setReadout(block.content);
        SystemHistoryContent::setMarks(block, m_calendar, m_hourCycle);
        m_shown->bases.push_back(std::move(block.content));
    }
    showBases();
    return true;
}

void SystemHistoryCharts::showBases()
{
    // A selection outlives new gauges: the pointer resting on one chart keeps its time marked in
    // the others, read again under the pointer over the new range.
    if (m_selecting)
        m_charts[*m_selecting]->setContent(m_shown->bases[*m_selecting]);
    showSelection(m_selecting);
}

} // namespace tallyvane
