/*
 * Shows one time range of the monitor's internet checks as tiles, a summary, a chart and an
 * inspector, and exports the same range as CSV. The constructor builds the widgets once; redraw()
 * then refills them from the monitor, the range in m_services and m_inspection. Monitor changes,
 * inspector picks and range moves lead to redraw(), though monitor changes wait while the view is
 * hidden. The settings row at the end switches the recording and follows the monitor in turn.
 */
#include "Tallyvane/Bandwidth/Page/InternetAnalysisView.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "BandwidthCore/ConnectivityCheck.h"
#include "Tallyvane/Bandwidth/Page/InternetContent.h"
#include "Tallyvane/Bandwidth/Page/PageWidgets.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/ReadingTimeInspector.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

InternetAnalysisView::InternetAnalysisView(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    auto* column = PageWidgets::column(this, 14);
    m_off = new AnalysisState(
        QStringLiteral("Response history is off \u00b7 enable recording in Bandwidth settings"), false,
        [this] { m_services.model.openSettings("bandwidth"); }, this);
    column->addWidget(m_off);

    auto* statistics = new QWidget;
    auto* statsColumn = PageWidgets::column(statistics, 8);
    m_tiles = new MetricGrid(statistics);
    statsColumn->addWidget(m_tiles);
    m_summary = PageWidgets::label("", TextStyle::caption, Tone::secondary, statistics);
    statsColumn->addWidget(m_summary);
    column->addWidget(
        new AnalysisSection(QString::fromStdString(fmt::format("HTTPS responses \u00b7 {}", ConnectivityCheck::kHost)),
            statistics, std::nullopt, true, this));

    auto* history = new QWidget;
    auto* historyColumn = PageWidgets::column(history, 8);
    m_chart = new ChartView(history);
    m_chart->setCalendar(m_services.clock.calendar);
    m_chart->setHourCycle(m_services.clock.hourCycle);
    m_chart->setFixedHeight(180);
    m_chart->setAccessibleName(
        QStringLiteral("HTTPS response times in milliseconds; vertical dashed lines are failed checks"));
    historyColumn->addWidget(m_chart);
    m_inspector = new ReadingTimeInspector(history);
    // A pick goes through setInspection() and redraw() back to the inspector, so m_inspection
    // stays the one record of the chosen time.
    m_inspector->setOnSelect([this](Date time) { setInspection(time); });
    historyColumn->addWidget(m_inspector);
    m_readout = PageWidgets::label("", TextStyle::caption, Tone::primary, history);
    m_readout->setObjectName(QStringLiteral("checkReadout"));
    historyColumn->addWidget(m_readout);
    m_empty = PageWidgets::label("No checks recorded in this range yet.", TextStyle::body, Tone::secondary, history);
    historyColumn->addWidget(m_empty);
    historyColumn->addWidget(PageWidgets::label(
        "Blue points are completed HTTPS HEAD responses. Orange lines mark failures. DNS, TLS and server time can "
        "affect these results; a failed target check does not establish that the whole internet is down. Sleep and "
        "paused intervals create no checks.",
        TextStyle::caption, Tone::secondary, history));
    auto* exportButton = new QPushButton(QStringLiteral("Export connection checks CSV"), history);
    exportButton->setFlat(true);
    exportButton->setCursor(Qt::PointingHandCursor);
    TextStyles::applyColor(*exportButton, SystemColor::blue);
    connect(exportButton, &QPushButton::clicked, this, [this] { exportCSV(); });
    historyColumn->addWidget(exportButton, 0, Qt::AlignLeft);
    column->addWidget(new AnalysisSection(
        QStringLiteral("Response history \u00b7 last 24 hours retained"), history, std::nullopt, true, this));

    // With `this` as the context object, the connection ends when the view is destroyed.
    connect(&m_services.monitor, &SystemMonitor::changed, this, [this] {
        // Hidden with its page: the next show redraws.
        if (m_hidden)
            m_stale = true;
        else
            redraw();
    });
    // Has to come last, because redraw() writes to the widgets created above.
    redraw();
}

// Passing nullopt clears the pick and hides the readout.
void InternetAnalysisView::setInspection(std::optional<Date> time)
{
    m_inspection = time;
    redraw();
}

void InternetAnalysisView::setPeriod(Date start, Date end, bool anotherChoice)
{
    // Equal bounds alone are not enough to skip the work: another choice can give the same start
    // and end and must still drop the pick.
    if (start == m_services.start && end == m_services.end && !anotherChoice)
        return;
    // When a range ending now moves from 10:00 to 10:01, the bounds change but anotherChoice is
    // false, so the pick survives.
    m_services.start = start;
    m_services.end = end;
    // A pick belongs to the range it was made in; another range starts as a page built for it would.
    if (anotherChoice)
        m_inspection.reset();
    redraw();
}

void InternetAnalysisView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_hidden = false;
    // Redraws only if a change arrived while hidden; redraw() clears the flag itself.
    if (m_stale)
        redraw();
}

// m_hidden starts false, so changes that arrive before the first show are drawn at once and not
// deferred.
void InternetAnalysisView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_hidden = true;
}

// Filters the monitor's checks afresh, so the export also has checks that a hidden view has not
// drawn yet.
void InternetAnalysisView::exportCSV()
{
    save(InternetContent::checksInRange(m_services.monitor.internetChecks(), m_services.start, m_services.end));
}

void InternetAnalysisView::save(const std::vector<InternetCheck>& checks)
{
    // Panels handed in through Services take precedence; the desktop's are used when there are
    // none.
    AnalysisExport::saveCSV(InternetContent::kFileName, InternetContent::csvRows(checks),
        m_services.panels ? *m_services.panels : AnalysisExport::desktopPanels(this));
}

// One filtered list feeds the tiles, summary, chart and readout, so they describe the same checks.
void InternetAnalysisView::redraw()
{
    m_stale = false;
    const auto checks
        = InternetContent::checksInRange(m_services.monitor.internetChecks(), m_services.start, m_services.end);
    // This depends on the setting and not on the data: with recording off, checks the monitor
    // still holds in the range are shown below the notice.
    m_off->setVisible(!m_services.monitor.keepResponseHistory());

    std::vector<MetricGrid::Tile> tiles;
    for (const auto& metric : InternetContent::metrics(checks)) {
        tiles.push_back({ metric.title, metric.value, metric.detail, MeterChartStyle::byKey(metric.colorKey) });
    }
    m_tiles->setTiles(tiles);
    m_summary->setText(QString::fromStdString(InternetContent::summary(checks, m_services.clock)));

    // Chart and empty text are shown in turn. An empty range leaves the old content in the hidden
    // chart, and the next non-empty redraw replaces it before use.
    m_chart->setVisible(!checks.empty());
    m_empty->setVisible(checks.empty());
    std::optional<std::string> line;
    std::vector<Date> times;
    if (!checks.empty()) {
        m_chart->setContent(InternetContent::chart(checks, m_services.clock));
        times.reserve(checks.size());
        for (const auto& check : checks)
            times.push_back(check.time);
        // The result is nullopt when no check in the range has the picked time. m_inspection is
        // kept all the same, so the readout returns once the range covers that check again.
        line = InternetContent::inspectionLine(checks, m_inspection, m_services.clock);
    }
    // Runs for an empty range too, which clears the times of the previous one.
    m_inspector->setContent(std::move(times), m_inspection, "Connection check inspection time", true);
    m_readout->setText(line ? QString::fromStdString(*line) : QString());
    m_readout->setVisible(line.has_value());
}

// Binds the check box to the monitor in both directions. The handlers hold the monitor by
// reference, so it must outlive this row.
InternetHistorySettings::InternetHistorySettings(SystemMonitor& monitor, QWidget* parent)
    : QWidget(parent)
    , m_toggle(new QCheckBox(QStringLiteral("Keep internet response history"), this))
{
    auto* column = PageWidgets::column(this, 4);
    m_toggle->setChecked(monitor.keepResponseHistory());
    connect(m_toggle, &QCheckBox::toggled, this, [&monitor](bool on) { monitor.setKeepResponseHistory(on); });
    connect(&monitor, &SystemMonitor::changed, this, [this, &monitor] {
        // Without the blocker, a change made elsewhere would make setChecked() emit toggled and
        // send the value back to the monitor.
        const QSignalBlocker block(m_toggle);
        m_toggle->setChecked(monitor.keepResponseHistory());
    });
    column->addWidget(m_toggle);
    column->addWidget(PageWidgets::label(fmt::format("Records Bandwidth\u2019s existing HTTPS HEAD check to {}: "
                                                     "normally every minute, backing off to two minutes on failure. "
                                                     "No additional requests. Retained for 24 hours; no packet-loss "
                                                     "claim.",
                                             ConnectivityCheck::kHost),
        TextStyle::caption, Tone::secondary, this));
}

} // namespace tallyvane
