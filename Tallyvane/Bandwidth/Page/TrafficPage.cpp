#include "Tallyvane/Bandwidth/Page/TrafficPage.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Page/BandwidthAnalysisView.h"
#include "Tallyvane/Bandwidth/Page/PageWidgets.h"
#include "Tallyvane/Bandwidth/Page/TrafficContent.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/ReadingNotes.h"
#include "Tallyvane/Charts/ReadingTimeInspector.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Model/AppModel.h"

namespace tallyvane::TrafficPage {

namespace {

QColor tileColor(const std::string& key)
{
    const auto* named = MeterChartStyle::byKey(key);
    return named ? named->resolve() : QColor();
}

// A press on the plot writes the time under the pointer as the page's inspected time.
class InspectionClicks : public QObject {
public:
    InspectionClicks(ChartView* chart, BandwidthAnalysisView& view)
        : QObject(chart)
        , m_chart(chart)
        , m_view(view)
    {
        chart->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        const QRectF plot = m_chart->plotRect();
        const double x = static_cast<QMouseEvent*>(event)->position().x();
        if (plot.width() <= 0 || x < plot.left() || x > plot.right())
            return false;
        const auto [low, high] = m_chart->xRange();
        m_view.setInspection(dateFromUnixSeconds(low + (x - plot.left()) / plot.width() * (high - low)));
        return true;
    }

private:
    ChartView* m_chart;
    BandwidthAnalysisView& m_view;
};

TrafficContent::Rates rates(BandwidthAnalysisView& view)
{
    const auto& state = view.services().model.state();
    const auto& store = view.services().store;
    return { state.traffic.has_value(), state.settings.bandwidth.collect, store.currentDownloadRate(),
        store.currentUploadRate(), state.traffic };
}

} // namespace

QWidget* ratesSection(BandwidthAnalysisView& view, QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* column = PageWidgets::column(section, 8);
    const auto buckets = view.services().store.archive().bucketsInRange(view.rangeStart(), view.rangeEnd());
    std::vector<QWidget*> tiles;
    for (const auto& tile : TrafficContent::tiles(rates(view), buckets, view.services().store.settings()))
        tiles.push_back(new AnalysisMetric(QString::fromStdString(tile.title), QString::fromStdString(tile.value),
            QString(), tileColor(tile.colorKey)));
    column->addWidget(PageWidgets::metricGrid(tiles, section));
    column->addWidget(
        PageWidgets::label(TrafficContent::ratesCaption(buckets), TextStyle::caption, Tone::secondary, section));
    column->addWidget(new ReadingNotes(PageWidgets::label(
        TrafficContent::coverageNote(buckets, view.services().clock), TextStyle::caption, Tone::secondary, nullptr)));
    return section;
}

QWidget* chartSection(BandwidthAnalysisView& view, QWidget* parent)
{
    const bool recent = view.state().range == "recent";
    const auto& services = view.services();
    const auto settings = services.store.settings();
    const auto& history = services.model.state().history.samples();
    const Date start = view.rangeStart();
    const Date end = view.rangeEnd();
    const double gap = TrafficContent::gapLimit(settings);

    auto* content = new QWidget;
    auto* column = PageWidgets::column(content, 8);
    auto* chart = new ChartView(content);
    chart->setCalendar(services.clock.calendar);
    chart->setHourCycle(services.clock.hourCycle);
    new InspectionClicks(chart, view);
    std::vector<Date> times;
    std::optional<std::string> readout;
    if (recent) {
        const auto points = TrafficContent::plotPoints(history, start, end, gap);
        chart->setContent(TrafficContent::rateChart(points, settings, start, end, view.inspection()));
        chart->setFixedHeight(220);
        for (const auto& point : points)
            times.push_back(point.sample.time);
        if (view.inspection())
            readout = TrafficContent::sampleReadout(
                history, *view.inspection(), gap, services.model.state().traffic.has_value(), settings, services.clock);
    } else {
        const auto buckets = services.store.archive().bucketsInRange(start, end);
        chart->setContent(TrafficContent::volumeChart(buckets, start, end, view.inspection()));
        chart->setFixedHeight(200);
        chart->setAccessibleName(
            QStringLiteral("Measured download and upload volume in megabytes per retained interval"));
        for (const auto& bucket : buckets)
            times.push_back(bucket.start);
        if (view.inspection())
            readout = TrafficContent::bucketReadout(buckets, *view.inspection(), settings, services.clock);
    }
    column->addWidget(chart);
    auto* inspector = new ReadingTimeInspector(content);
    inspector->setContent(times, view.inspection(), "Traffic history inspection time", true);
    inspector->setOnSelect([&view](Date time) { view.setInspection(time); });
    column->addWidget(inspector);
    if (readout) {
        auto* line = PageWidgets::label(*readout, TextStyle::caption, Tone::primary, content);
        line->setObjectName(QStringLiteral("trafficReadout"));
        column->addWidget(line);
    }
    column->addWidget(
        PageWidgets::label(recent ? "Solid: download \u00b7 dashed: upload. Gaps indicate no reading."
                                  : "Left bar: download \u00b7 right bar: upload. Gaps are not zero usage.",
            TextStyle::caption, Tone::secondary, content));
    column->addWidget(new ReadingNotes(PageWidgets::label("Aggregate history retains 24 hours of minute intervals, "
                                                          "then hourly totals. Longer ranges fill as this version "
                                                          "records data.",
        TextStyle::caption, Tone::secondary, nullptr)));
    return new AnalysisSection(recent ? QStringLiteral("Traffic rate \u00b7 recent hour")
                                      : QStringLiteral("Measured volume \u00b7 retained buckets"),
        content, std::nullopt, false, parent);
}

ChartContent appChart(const std::vector<AppActivityRows::BucketPoint>& points)
{
    std::vector<TrafficBucket> minutes;
    minutes.reserve(points.size());
    for (const auto& point : points)
        minutes.push_back({ point.time, 60, double(point.download), double(point.upload), 60 });
    return TrafficContent::directionBars(minutes);
}

} // namespace tallyvane::TrafficPage
