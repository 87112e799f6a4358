/*
 * Shows a consumption plot with its chart, inspector and caption, and keeps the two ways of
 * selecting a time in step. Pointer moves and inspector choices both write into the stored plot,
 * then go through changed, which redraws and reports to the owner. A plot handed in through
 * setPlot is shown without calling the owner back. The set of widgets is decided once in the
 * constructor, from whether the plot is empty or aligned.
 */
#include "Tallyvane/Models/Plots/ModelConsumptionPlotView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/ReadingTimeInspector.h"
#include "Tallyvane/Models/Plots/ChartPointerSelection.h"
#include "Tallyvane/Models/Plots/PlotLabel.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

namespace {

// The aligned mode's legend: the two cycles with their line styles.
QWidget* cycleLegend(QLabel*& latest, QWidget* parent)
{
    // The latest label is handed back through the reference so that showInspection can colour it
    // later; the previous one keeps its secondary tone.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Two short names: each reads on one line, never broken beside the row's free space.
    latest = plotLabel("—— Latest observed cycle", TextStyle::caption, Tone::primary, row);
    latest->setWordWrap(false);
    layout->addWidget(latest);
    auto* previous = plotLabel("- - Previous observed cycle", TextStyle::caption, Tone::secondary, row);
    previous->setWordWrap(false);
    layout->addWidget(previous);
    layout->addStretch(1);
    return row;
}

} // namespace

ModelConsumptionPlotView::ModelConsumptionPlotView(ModelConsumptionPlot plot, OnSelection onSelection, QWidget* parent)
    : QWidget(parent)
    , m_plot(std::move(plot))
    , m_onSelection(std::move(onSelection))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    setAccessibleName(QString::fromStdString(m_plot.accessibilityLabel()));
    // An empty plot gets only the message. Chart and inspector stay null, which setPlot checks
    // before touching them.
    if (m_plot.isEmpty()) {
        layout->addWidget(plotLabel(ModelConsumptionPlot::kEmptyText, TextStyle::body, Tone::secondary, this));
        return;
    }
    m_chart = new ChartView(this);
    m_chart->setFixedHeight(int(ModelConsumptionPlot::kHeight));
    m_chart->setAccessibleName(accessibleName());
    layout->addWidget(m_chart);
    if (m_plot.isAligned()) {
        layout->addWidget(plotLabel("Hours since each cycle’s reset", TextStyle::caption, Tone::secondary, this));
        layout->addWidget(cycleLegend(m_latestCycle, this));
    }
    m_inspector = new ReadingTimeInspector(this);
    layout->addWidget(m_inspector);
    layout->addWidget(plotLabel(m_plot.caption(), TextStyle::caption, Tone::secondary, this));
    // The page's observation inspector follows the pointer over the plot.
    new ChartPointerSelection(
        m_chart,
        [this](double value) {
            m_plot.pointAt(value);
            changed();
        },
        ChartPointerSelection::Follow::pointer);
    m_inspector->setOnSelect([this](Date time) {
        m_plot.inspect(time);
        changed();
    });
    // The first fill has to wait until both the chart and the inspector exist, since refresh uses
    // them without a check.
    refresh();
}

void ModelConsumptionPlotView::refresh()
{
    m_chart->setContent(m_plot.content());
    showInspection();
}

void ModelConsumptionPlotView::showInspection()
{
    // The legend label exists only when the view was built aligned.
    if (m_latestCycle)
        TextStyles::applyColor(*m_latestCycle, ModelWindowStyle::color(m_plot.series->kind));
    m_inspector->setContent(m_plot.inspectorTimes(), m_plot.inspectorSelection(), m_plot.inspectorTitle(), true);
}

void ModelConsumptionPlotView::setPlot(ModelConsumptionPlot plot)
{
    // The minute moves the domain alone: the inspector's times of the kept series stay.
    const bool sameTimes = plot.series == m_plot.series && plot.aligned == m_plot.aligned
        && plot.selection == m_plot.selection && plot.elapsedSelection == m_plot.elapsedSelection;
    // The comparison with the old plot has to be done before this line overwrites it. Series are
    // compared by pointer, so a new series object counts as changed even with equal contents.
    m_plot = std::move(plot);
    setAccessibleName(QString::fromStdString(m_plot.accessibilityLabel()));
    if (!m_chart)
        return;
    m_chart->setAccessibleName(accessibleName());
    if (sameTimes)
        m_chart->setContent(m_plot.content());
    else
        refresh();
}

void ModelConsumptionPlotView::changed()
{
    // The redraw comes first, so the chart and inspector already show the selection when the owner
    // hears of it. Both selections are passed, whichever form is active.
    refresh();
    if (m_onSelection)
        m_onSelection(m_plot.selection, m_plot.elapsedSelection);
}

} // namespace tallyvane
