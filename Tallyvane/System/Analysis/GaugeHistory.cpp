/*
 * Keeps a chart, its empty-state label and an optional inspection read-out in step with the
 * monitor's archive. A publish, a new window or a new time style runs refresh, which recomputes
 * the cached points and then calls redraw; a new inspection time needs only redraw, since the
 * points don't depend on it. Chart presses and the inspector both end in setInspection, so the
 * cursor, date label and read-out rows change together.
 */
#include "Tallyvane/System/Analysis/GaugeHistory.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/ReadingTimeInspector.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

namespace {

constexpr int kChartHeight = 180;

QLabel* captionLabel(const QString& text, Tone tone, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(text, parent);
    TextStyles::apply(*label, TextStyle::caption, tone);
    label->setWordWrap(true);
    return label;
}

} // namespace

GaugeHistory::GaugeHistory(
    SystemMonitor& monitor, GaugeHistorySpec spec, const Clock& clock, AnalysisTexts::TimeStyle style, QWidget* parent)
    : QWidget(parent)
    , m_monitor(monitor)
    , m_spec(std::move(spec))
    , m_clock(clock)
    , m_style(std::move(style))
{
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    m_empty = captionLabel(QStringLiteral("No measurements in this range yet."), Tone::secondary, content);
    m_column->addWidget(m_empty);
    m_chart = new ChartView(content);
    m_chart->setFixedHeight(kChartHeight);
    m_chart->setCalendar(m_style.calendar);
    m_chart->setHourCycle(m_style.cycle);
    m_chart->setAccessibleName(QString::fromStdString(GaugeHistoryContent::chartLabel(m_spec)));
    m_column->addWidget(m_chart);
    // The inspector and date label exist only in the interactive form; elsewhere a null
    // m_inspector stands for both being absent.
    if (m_spec.interactive) {
        m_chart->installEventFilter(this);
        m_inspector = new ReadingTimeInspector(content);
        m_inspector->setOnSelect([this](Date time) { setInspection(time); });
        m_column->addWidget(m_inspector);
        m_inspectionDate = captionLabel(QString(), Tone::primary, content);
        m_column->addWidget(m_inspectionDate);
    }
    m_card = new AnalysisSection(QString::fromStdString(m_spec.title), content, m_spec.fill, m_spec.interactive, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    // Connected and refreshed last, because redraw touches the widgets made above.
    connect(&m_monitor, &SystemMonitor::changed, this, &GaugeHistory::refresh);
    refresh();
}

void GaugeHistory::setWindow(std::optional<Date> from, std::optional<Date> to)
{
    m_spec.from = from;
    m_spec.to = to;
    refresh();
}

void GaugeHistory::setTimeStyle(AnalysisTexts::TimeStyle style)
{
    m_style = std::move(style);
    m_chart->setCalendar(m_style.calendar);
    m_chart->setHourCycle(m_style.cycle);
    // A full refresh, since the calendar also decides where a one-day window starts, not just how
    // times read.
    refresh();
}

void GaugeHistory::setInspection(std::optional<Date> inspection)
{
    m_inspection = inspection;
    redraw();
}

void GaugeHistory::refresh()
{
    m_points = GaugeHistoryContent::points(m_spec, m_monitor.archive(), m_clock.now(), m_style.calendar);
    redraw();
}

void GaugeHistory::redraw()
{
    const bool empty = m_points.empty();
    m_empty->setVisible(empty);
    m_chart->setVisible(!empty);
    if (m_inspector) {
        m_inspector->setVisible(!empty);
        m_inspectionDate->setVisible(!empty && m_inspection);
    }
    // The inspected time is kept while the chart is empty, so the read-out can return with the
    // points.
    if (empty) {
        showReadout({});
        return;
    }
    m_chart->setContent(GaugeHistoryContent::chart(m_spec, m_points, m_inspection, m_style));
    if (!m_inspector)
        return;
    m_inspector->setContent(
        GaugeHistoryContent::inspectionTimes(m_points), m_inspection, m_spec.title + " inspection time", true);
    if (!m_inspection) {
        showReadout({});
        return;
    }
    m_inspectionDate->setText(QString::fromStdString(AnalysisTexts::dateTime(*m_inspection, m_style)));
    // Rows appear only for points at exactly this time; a press between readings shows the date
    // with no rows.
    showReadout(GaugeHistoryContent::readout(m_points, *m_inspection));
}

void GaugeHistory::showReadout(const std::vector<GaugePlot>& readout)
{
    // The rows stay while their number does, so a publish while inspecting changes texts only.
    while (m_rows.size() > readout.size()) {
        // Hidden at once because deleteLater waits for the event loop; until then the row would
        // still show in the column.
        m_rows.back().row->hide();
        m_rows.back().row->deleteLater();
        m_rows.pop_back();
    }
    while (m_rows.size() < readout.size()) {
        // m_inspectionDate is null in the plain form, but redraw passes an empty read-out there,
        // so this loop doesn't run.
        auto* row = new QWidget(m_inspectionDate->parentWidget());
        AccessibleElement::combine(*row);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* label = captionLabel(QString(), Tone::primary, row);
        auto* value = captionLabel(QString(), Tone::primary, row);
        rowLayout->addWidget(label);
        rowLayout->addStretch(1);
        rowLayout->addWidget(value);
        m_column->addWidget(row);
        m_rows.push_back({ row, label, value });
    }
    // Reused rows may now stand for another series, so label, value and accessible name are all
    // rewritten.
    for (std::size_t index = 0; index < readout.size(); ++index) {
        const ReadoutRow& row = m_rows[index];
        const QString label = QString::fromStdString(readout[index].series);
        const QString value = QString::fromStdString(GaugeHistoryContent::valueText(readout[index].value, m_spec.unit));
        row.label->setText(label);
        row.value->setText(value);
        row.row->setAccessibleName(label + QStringLiteral(" ") + value);
    }
}

std::vector<std::pair<QString, QString>> GaugeHistory::readoutRows() const
{
    std::vector<std::pair<QString, QString>> rows;
    for (const ReadoutRow& row : m_rows)
        rows.emplace_back(row.label->text(), row.value->text());
    return rows;
}

bool GaugeHistory::eventFilter(QObject* watched, QEvent* event)
{
    // Pressing or dragging in the plot picks that moment, exactly as pointed; outside it clears.
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool drag = event->type() == QEvent::MouseMove;
    if (watched == m_chart && (press || drag)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A move event reports held buttons in buttons(), so moves without the left button are
        // ignored, while a press of any button counts.
        if (press || (mouse->buttons() & Qt::LeftButton)) {
            const QRectF plot = m_chart->plotRect();
            const double x = mouse->position().x();
            // Only x is tested, so a press above or below the plot still picks a time. A drag that
            // leaves the plot sideways keeps the last time; only a press there clears it.
            if (x < plot.left() || x > plot.right()) {
                if (press)
                    setInspection(std::nullopt);
            } else {
                // Linear map from pixels to seconds: with a plot 200 wide starting at 50 and a
                // range of 0 to 3600, x = 100 gives 900.
                const auto [low, high] = m_chart->xRange();
                setInspection(dateFromUnixSeconds(low + (x - plot.left()) / plot.width() * (high - low)));
            }
        }
    }
    // The event isn't consumed here, so the chart still handles it.
    return QWidget::eventFilter(watched, event);
}

} // namespace tallyvane
