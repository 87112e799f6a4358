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
    PageWidgets::column(this, 0);
    connect(&m_services.monitor, &SystemMonitor::changed, this, [this] { redraw(); });
    redraw();
}

void InternetAnalysisView::setInspection(std::optional<Date> time)
{
    m_inspection = time;
    redraw();
}

void InternetAnalysisView::exportCSV()
{
    save(InternetContent::checksInRange(m_services.monitor.internetChecks(), m_services.start, m_services.end));
}

void InternetAnalysisView::save(const std::vector<InternetCheck>& checks)
{
    AnalysisExport::saveCSV(InternetContent::kFileName, InternetContent::csvRows(checks),
        m_services.panels ? *m_services.panels : AnalysisExport::desktopPanels(this));
}

void InternetAnalysisView::redraw()
{
    delete m_content;
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto* column = PageWidgets::column(m_content, 14);
    const auto checks
        = InternetContent::checksInRange(m_services.monitor.internetChecks(), m_services.start, m_services.end);
    if (!m_services.monitor.keepResponseHistory())
        column->addWidget(new AnalysisState(
            QStringLiteral("Response history is off \u00b7 enable recording in Bandwidth settings"), false,
            [this] { m_services.model.openSettings("bandwidth"); }, m_content));

    auto* statistics = new QWidget;
    auto* statsColumn = PageWidgets::column(statistics, 8);
    std::vector<QWidget*> tiles;
    for (const auto& metric : InternetContent::metrics(checks)) {
        const auto* named = MeterChartStyle::byKey(metric.colorKey);
        tiles.push_back(new AnalysisMetric(QString::fromStdString(metric.title), QString::fromStdString(metric.value),
            QString::fromStdString(metric.detail), named ? named->resolve() : QColor()));
    }
    statsColumn->addWidget(PageWidgets::metricGrid(tiles, statistics));
    statsColumn->addWidget(PageWidgets::label(
        InternetContent::summary(checks, m_services.clock), TextStyle::caption, Tone::secondary, statistics));
    column->addWidget(
        new AnalysisSection(QString::fromStdString(fmt::format("HTTPS responses \u00b7 {}", ConnectivityCheck::kHost)),
            statistics, std::nullopt, true, m_content));

    auto* history = new QWidget;
    auto* historyColumn = PageWidgets::column(history, 8);
    if (!checks.empty()) {
        auto* chart = new ChartView(history);
        chart->setCalendar(m_services.clock.calendar);
        chart->setHourCycle(m_services.clock.hourCycle);
        chart->setContent(InternetContent::chart(checks));
        chart->setFixedHeight(180);
        chart->setAccessibleName(
            QStringLiteral("HTTPS response times in milliseconds; vertical dashed lines are failed checks"));
        historyColumn->addWidget(chart);
        std::vector<Date> times;
        for (const auto& check : checks)
            times.push_back(check.time);
        auto* inspector = new ReadingTimeInspector(history);
        inspector->setContent(times, m_inspection, "Connection check inspection time", true);
        inspector->setOnSelect([this](Date time) { setInspection(time); });
        historyColumn->addWidget(inspector);
        if (const auto line = InternetContent::inspectionLine(checks, m_inspection, m_services.clock)) {
            auto* shown = PageWidgets::label(*line, TextStyle::caption, Tone::primary, history);
            shown->setObjectName(QStringLiteral("checkReadout"));
            historyColumn->addWidget(shown);
        }
    } else {
        historyColumn->addWidget(
            PageWidgets::label("No checks recorded in this range yet.", TextStyle::body, Tone::secondary, history));
    }
    historyColumn->addWidget(PageWidgets::label(
        "Blue points are completed HTTPS HEAD responses. Orange lines mark failures. DNS, TLS and server time can "
        "affect these results; a failed target check does not establish that the whole internet is down. Sleep and "
        "paused intervals create no checks.",
        TextStyle::caption, Tone::secondary, history));
    auto* exportButton = new QPushButton(QStringLiteral("Export connection checks CSV"), history);
    exportButton->setFlat(true);
    exportButton->setCursor(Qt::PointingHandCursor);
    TextStyles::applyColor(*exportButton, systemColor(SystemColor::blue));
    connect(exportButton, &QPushButton::clicked, this, [this, checks] { save(checks); });
    historyColumn->addWidget(exportButton, 0, Qt::AlignLeft);
    column->addWidget(new AnalysisSection(
        QStringLiteral("Response history \u00b7 last 24 hours retained"), history, std::nullopt, true, m_content));
}

InternetHistorySettings::InternetHistorySettings(SystemMonitor& monitor, QWidget* parent)
    : QWidget(parent)
    , m_toggle(new QCheckBox(QStringLiteral("Keep internet response history"), this))
{
    auto* column = PageWidgets::column(this, 4);
    m_toggle->setChecked(monitor.keepResponseHistory());
    connect(m_toggle, &QCheckBox::toggled, this, [&monitor](bool on) { monitor.setKeepResponseHistory(on); });
    connect(&monitor, &SystemMonitor::changed, this, [this, &monitor] {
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
