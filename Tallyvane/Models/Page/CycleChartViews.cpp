/*
 * Shows two allowance charts as widgets that redraw while the pointer moves over their plots. Each
 * view filters its plot's events: a move or leave reaches hoverAt, which turns the widget position
 * into a chart value, stores the resulting hour or cycle in the chart model and calls update. The
 * model is the only state; update derives the plot's content and the texts below it from that
 * model, so whatever changes the model must call update afterwards.
 */
#include "Tallyvane/Models/Page/CycleChartViews.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/LayoutClearing.h"

namespace tallyvane {

namespace {

// A layout constructed with a widget becomes that widget's layout, which is how setChart can later
// reach this column through layout().
QVBoxLayout* chartColumn(QWidget* owner)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    return layout;
}

// Routes the plot's pointer moves and leaving to `hover`.
bool trackPointer(QEvent* event, const std::function<void(std::optional<double>)>& hover)
{
    if (event->type() == QEvent::MouseMove) {
        hover(static_cast<QMouseEvent*>(event)->position().x());
        // False lets the event go on to the plot, which still handles it itself.
        return false;
    }
    if (event->type() == QEvent::Leave)
        hover(std::nullopt);
    return false;
}

} // namespace

// The three labels take m_readout as their parent, so it has to be declared, and thereby
// initialised, before them.
CycleChartView::CycleChartView(ModelCycleChart chart, QWidget* parent)
    : QWidget(parent)
    , m_chart(std::move(chart))
    , m_plot(new ChartView(this))
    , m_readout(new QWidget(this))
    , m_readoutTime(new QLabel(m_readout))
    , m_readoutThisCycle(new QLabel(m_readout))
    , m_readoutPrevious(new QLabel(m_readout))
    , m_legend(nullptr)
{
    auto* layout = chartColumn(this);
    m_plot->setFixedHeight(kPlotHeight);
    m_plot->setAccessibleName(
        QStringLiteral("Weekly allowance used through this cycle, with previous cycles and projection"));
    // Without tracking, Qt delivers move events only while a mouse button is held.
    m_plot->setMouseTracking(true);
    m_plot->installEventFilter(this);
    layout->addWidget(m_plot);
    auto* readoutRow = new QHBoxLayout(m_readout);
    readoutRow->setContentsMargins(0, 0, 0, 0);
    readoutRow->setSpacing(14);
    for (QLabel* part : { m_readoutTime, m_readoutThisCycle, m_readoutPrevious }) {
        part->setFont(TextStyles::font(TextStyle::caption));
        TextStyles::applyColor(*part, part == m_readoutThisCycle ? Tone::primary : Tone::secondary);
        readoutRow->addWidget(part, 0, Qt::AlignVCenter);
    }
    readoutRow->addStretch(1);
    layout->addWidget(m_readout);
    // Built in the body because the legend comes last in the column, after the read-out row.
    m_legend = legendRow(m_chart.legend(), this);
    layout->addWidget(m_legend);
    update();
}

void CycleChartView::setChart(ModelCycleChart chart)
{
    // Carried over before the old chart is replaced, so a refresh under a resting pointer keeps
    // its rule and read-out.
    chart.hover = m_chart.hover;
    // The legend carries the projection's figures.
    const bool sameLegend = chart.legend() == m_chart.legend();
    m_chart = std::move(chart);
    if (!sameLegend) {
        replaceInLayout(*layout(), m_legend, legendRow(m_chart.legend(), this));
        // A child created under a parent that is already visible starts hidden and needs its own
        // show.
        m_legend->show();
    }
    update();
}

void CycleChartView::hoverAt(std::optional<double> position)
{
    std::optional<double> hours;
    // A position for which the plot has no value leaves the hour empty, the same as a pointer that
    // left.
    if (position)
        if (const auto value = m_plot->valueAt(*position))
            hours = ModelCycleChart::clampedHour(*value);
    // Moves that end at the same hour, such as several beyond one edge after clamping, don't
    // rebuild the content.
    if (hours == m_chart.hover)
        return;
    m_chart.hover = hours;
    update();
}

bool CycleChartView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_plot)
        return trackPointer(event, [this](std::optional<double> x) { hoverAt(x); });
    return QWidget::eventFilter(watched, event);
}

// Hides QWidget::update: inside this class the plain name rebuilds content and texts from m_chart,
// it doesn't just schedule a repaint.
void CycleChartView::update()
{
    m_plot->setContent(m_chart.content());
    const auto readout = m_chart.readout();
    // The chart gives no read-out without a hovered hour or a current cycle; the whole row is
    // hidden then.
    m_readout->setVisible(readout.has_value());
    if (readout) {
        m_readoutTime->setText(QString::fromStdString(readout->time));
        m_readoutThisCycle->setText(QString::fromStdString(readout->thisCycle));
        m_readoutPrevious->setVisible(readout->previous.has_value());
        m_readoutPrevious->setText(QString::fromStdString(readout->previous.value_or(std::string())));
    }
}

// The legend is built once here from the chart's colour and isn't rebuilt by setChart, so later
// charts must keep that colour. It reads m_chart, not the parameter, which has been moved from by
// then.
PastCyclesChartView::PastCyclesChartView(ModelPastCyclesChart chart, Calendar calendar, QWidget* parent)
    : QWidget(parent)
    , m_chart(std::move(chart))
    , m_calendar(std::move(calendar))
    , m_plot(new ChartView(this))
    , m_legend(legendRow({ { m_chart.color, "Peak in cycle" },
                             { systemColor(SystemColor::orange), "Restarted early", LegendSwatch::Mark::triangle } },
          this))
    , m_selection(new QLabel(this))
{
    auto* layout = chartColumn(this);
    m_plot->setFixedHeight(kPlotHeight);
    m_plot->setCalendar(m_calendar);
    m_plot->setMouseTracking(true);
    m_plot->installEventFilter(this);
    layout->addWidget(m_plot);
    layout->addWidget(m_legend);
    TextStyles::apply(*m_selection, TextStyle::caption, Tone::secondary);
    layout->addWidget(m_selection);
    update();
}

void PastCyclesChartView::setChart(ModelPastCyclesChart chart)
{
    m_chart = std::move(chart);
    update();
}

void PastCyclesChartView::hoverAt(std::optional<double> position)
{
    std::optional<AllowanceCycleSummary> selected;
    // This plot's horizontal values are Unix seconds, converted to a date before the chart looks
    // up the cycle there.
    if (position)
        if (const auto value = m_plot->valueAt(*position))
            selected = m_chart.cycleAt(dateFromUnixSeconds(*value));
    // Moving within one cycle finds an equal summary and stops here, so content is rebuilt only
    // when the selection changes.
    if (selected == m_chart.selected)
        return;
    m_chart.selected = std::move(selected);
    update();
}

bool PastCyclesChartView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_plot)
        return trackPointer(event, [this](std::optional<double> x) { hoverAt(x); });
    return QWidget::eventFilter(watched, event);
}

void PastCyclesChartView::update()
{
    m_plot->setContent(m_chart.content(m_calendar));
    const auto text = m_chart.selectionText();
    // Legend and selection text take turns: exactly one of them is set visible, depending on
    // whether the chart has a text.
    m_legend->setVisible(!text);
    m_selection->setVisible(text.has_value());
    if (text)
        m_selection->setText(QString::fromStdString(*text));
}

} // namespace tallyvane
