/*
 * Builds the rate tiles and the traffic chart page once, then rewrites their contents in place on
 * each refresh() from the model's live readings and the store's archive. The inspected time makes
 * a round trip: a press on the plot or a choice in the inspector goes to the view's
 * setInspection(), and refresh() reads it back for the inspector, the read-out and, in the recent
 * range, the chart. The application table is only borrowed, so the page returns it to the view
 * when it is destroyed.
 */
#include "Tallyvane/Bandwidth/Page/TrafficPage.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Page/AppTrafficSection.h"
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

// A press on the plot writes the time under the pointer as the page's inspected time.
class InspectionClicks : public QObject {
public:
    // The chart is the QObject parent, so the filter is deleted with it and nobody needs to keep
    // the pointer. The view is held by reference and must outlive the chart.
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
        // The width test comes first because a plot not laid out yet would divide by zero below.
        // Presses beside the plot go on to the chart.
        if (plot.width() <= 0 || x < plot.left() || x > plot.right())
            return false;
        const auto [low, high] = m_chart->xRange();
        // Linear map from pixels to Unix seconds. With the plot's left edge at 50, a width of 400
        // and a range of 1000 to 5000, a press at x = 150 gives 1000 + 100 / 400 * 4000 = 2000.
        m_view.setInspection(dateFromUnixSeconds(low + (x - plot.left()) / plot.width() * (high - low)));
        // True ends the event here, so the chart's own press handler does not see it.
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

// Shared by the constructor and refresh(), so the title follows a change of range without a new
// section.
QString chartTitle(bool recent)
{
    return recent ? QStringLiteral("Traffic rate \u00b7 recent hour")
                  : QStringLiteral("Measured volume \u00b7 retained buckets");
}

} // namespace

} // namespace tallyvane::TrafficPage

namespace tallyvane {

// Members are initialised in the order the class declares them, so m_coverage has to stay declared
// before m_notes, which receives it here.
RatesSection::RatesSection(BandwidthAnalysisView& view, QWidget* parent)
    : PagePart(parent)
    , m_view(view)
    , m_tiles(new MetricGrid(this))
    , m_caption(PageWidgets::label("", TextStyle::caption, Tone::secondary, this))
    , m_coverage(PageWidgets::label("", TextStyle::caption, Tone::secondary, nullptr))
    , m_notes(new ReadingNotes(m_coverage, QStringLiteral("About these readings"), this))
{
    auto* column = PageWidgets::column(this, 8);
    column->addWidget(m_tiles);
    column->addWidget(m_caption);
    column->addWidget(m_notes);
    refresh();
}

void RatesSection::refresh()
{
    const auto& store = m_view.services().store;
    // One query feeds the tiles, the caption and the coverage note, so the three describe the same
    // buckets.
    const auto buckets = store.archive().bucketsInRange(m_view.rangeStart(), m_view.rangeEnd());
    std::vector<MetricGrid::Tile> tiles;
    for (const auto& tile : TrafficContent::tiles(TrafficPage::rates(m_view), buckets, store.settings()))
        tiles.push_back({ tile.title, tile.value, {}, MeterChartStyle::byKey(tile.colorKey) });
    // Set before the loading check, so the tiles are updated even while the stored history is
    // still being read.
    m_tiles->setTiles(tiles);
    // Until the history is loaded, both texts say so instead of describing a range from an
    // incomplete archive.
    if (!store.loaded()) {
        m_caption->setText(QString::fromUtf8(BandwidthModel::kLoadingHistory));
        m_coverage->setText(QString::fromUtf8(BandwidthModel::kLoadingHistory));
        return;
    }
    m_caption->setText(QString::fromStdString(TrafficContent::ratesCaption(buckets)));
    m_coverage->setText(QString::fromStdString(TrafficContent::coverageNote(buckets, m_view.services().clock)));
}

// Each widget that refresh() touches must exist before the call at the end, since the pointers
// have no value until they are assigned here.
TrafficPageView::TrafficPageView(BandwidthAnalysisView& view, AppTrafficSection* apps, QWidget* parent)
    : PagePart(parent)
    , m_view(view)
    , m_apps(apps)
{
    auto* content = new QWidget;
    auto* column = PageWidgets::column(content, 8);
    m_chart = new ChartView(content);
    m_chart->setCalendar(view.services().clock.calendar);
    m_chart->setHourCycle(view.services().clock.hourCycle);
    // Not stored, because the chart owns it.
    new TrafficPage::InspectionClicks(m_chart, view);
    column->addWidget(m_chart);
    m_inspector = new ReadingTimeInspector(content);
    m_inspector->setOnSelect([&view](Date time) { view.setInspection(time); });
    column->addWidget(m_inspector);
    m_readout = PageWidgets::label("", TextStyle::caption, Tone::primary, content);
    m_readout->setObjectName(QStringLiteral("trafficReadout"));
    column->addWidget(m_readout);
    m_caption = PageWidgets::label("", TextStyle::caption, Tone::secondary, content);
    column->addWidget(m_caption);
    m_notes = new ReadingNotes(PageWidgets::label("Aggregate history retains 24 hours of minute intervals, "
                                                  "then hourly totals. Longer ranges fill as this version "
                                                  "records data.",
        TextStyle::caption, Tone::secondary, nullptr));
    column->addWidget(m_notes);

    auto* page = PageWidgets::column(this, 14);
    m_section = new AnalysisSection(
        TrafficPage::chartTitle(view.state().range == "recent"), content, std::nullopt, false, this);
    page->addWidget(m_section);
    m_apps->refresh();
    page->addWidget(
        new AnalysisSection(QStringLiteral("Attributed application traffic"), m_apps, std::nullopt, false, this));
    // The destructor of an earlier page hides the table explicitly, and Qt does not show such a
    // widget along with its new parent, so it needs its own show().
    m_apps->show();
    refresh();
}

TrafficPageView::~TrafficPageView()
{
    // The application table outlives this page: its search field keeps the text and the focus.
    m_apps->hide();
    // Must happen in this body: the QWidget base destructor runs afterwards and deletes whatever
    // children are left, which would include the table.
    m_apps->setParent(&m_view);
}

void TrafficPageView::refresh()
{
    const bool recent = m_view.state().range == "recent";
    const auto& services = m_view.services();
    const auto settings = services.store.settings();
    const auto& history = services.model.state().history.samples();
    const Date start = m_view.rangeStart();
    const Date end = m_view.rangeEnd();
    // The same limit goes to the plotted points and the sample read-out, so both judge a gap
    // between readings alike.
    const double gap = TrafficContent::gapLimit(settings);
    const auto& inspection = m_view.inspection();

    std::vector<Date> times;
    std::optional<std::string> readout;
    if (recent) {
        const auto points = TrafficContent::plotPoints(history, start, end, gap);
        m_chart->setContent(TrafficContent::rateChart(points, settings, start, end, inspection, services.clock));
        m_chart->setFixedHeight(220);
        // The chart widget is reused when the range changes, so each branch sets height and
        // accessible name again. Otherwise the volume chart's name would stay on the rate chart.
        m_chart->setAccessibleName(QString());
        times.reserve(points.size());
        for (const auto& point : points)
            times.push_back(point.sample.time);
        // The read-out searches the model's samples, not the plotted points. Without an inspected
        // time it stays unset and its label is hidden below.
        if (inspection)
            readout = TrafficContent::sampleReadout(
                history, *inspection, gap, services.model.state().traffic.has_value(), settings, services.clock);
    } else {
        // The inspector, the bars and the read-out share the intervals the bars draw.
        const auto buckets = TrafficContent::volumeIntervals(services.store.archive().bucketsInRange(start, end),
            TrafficContent::volumeInterval(start, end), services.clock.calendar);
        m_chart->setContent(TrafficContent::volumeChart(buckets, start, end, services.clock));
        m_chart->setFixedHeight(200);
        m_chart->setAccessibleName(
            QStringLiteral("Measured download and upload volume in megabytes per retained interval"));
        times.reserve(buckets.size());
        for (const auto& bucket : buckets)
            times.push_back(bucket.start);
        if (inspection)
            readout = TrafficContent::bucketReadout(buckets, *inspection, settings, services.clock);
    }
    // The times are moved away, so nothing after this may use them. They come from the same points
    // or buckets as the chart, which keeps the inspector's choices in step with what is drawn.
    m_inspector->setContent(std::move(times), inspection, "Traffic history inspection time", true);
    m_readout->setText(readout ? QString::fromStdString(*readout) : QString());
    m_readout->setVisible(readout.has_value());
    m_caption->setText(recent
            ? QStringLiteral("Solid: download \u00b7 dashed: upload. Gaps indicate no reading.")
            : QStringLiteral("Left bar: download \u00b7 right bar: upload. Gaps are not zero usage."));
    m_section->titleLabel()->setText(TrafficPage::chartTitle(recent));
    m_apps->refresh();
}

} // namespace tallyvane

namespace tallyvane::TrafficPage {

// Recasts an application's points as fully observed 60-second traffic buckets, so that
// directionBars() can draw them. A point at 12:00 becomes a bucket starting at 12:00 with 60 for
// both its length and its observed seconds. Without points it receives an empty list.
ChartContent appChart(const std::vector<AppActivityRows::AppBucketPoint>& points, const PageClock& clock)
{
    std::vector<TrafficBucket> minutes;
    minutes.reserve(points.size());
    for (const auto& point : points)
        minutes.push_back(
            { point.time, 60, countedBytes(double(point.download)), countedBytes(double(point.upload)), 60 });
    return TrafficContent::directionBars(minutes, clock);
}

std::string appChartName(const std::string& displayName)
{
    return displayName + ": download and upload in megabytes per minute";
}

} // namespace tallyvane::TrafficPage
