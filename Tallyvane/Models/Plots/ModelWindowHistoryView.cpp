/*
 * Shows one window history plot with its legend, time inspector and a text line per window.
 * Pointer and inspector both lead to inspect(), which stores the moment in m_plot and calls
 * refresh() to pass the content on to the widgets. setPlot() accepts only a plot that fits the
 * existing widgets and otherwise returns false, leaving the caller to make a new view. A null
 * m_chart means the view holds just the empty text.
 */
#include "Tallyvane/Models/Plots/ModelWindowHistoryView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/ReadingTimeInspector.h"
#include "Tallyvane/Models/Plots/ChartPointerSelection.h"
#include "Tallyvane/Models/Plots/PlotLabel.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

namespace {

// One window's line glyph in the provider's colour and its label.
QHBoxLayout* legendItem(const ModelWindowHistoryPlot::LegendItem& item, const NamedColor& color, QWidget* row)
{
    auto* entry = new QHBoxLayout;
    entry->setSpacing(4);
    auto* glyph = plotLabel(item.glyph, TextStyle::caption, Tone::primary, row);
    glyph->setWordWrap(false);
    // Only the glyph takes the provider's colour; the label keeps the primary tone.
    TextStyles::applyColor(*glyph, color);
    entry->addWidget(glyph);
    auto* label = plotLabel(item.label, TextStyle::caption, Tone::primary, row);
    label->setWordWrap(false);
    entry->addWidget(label);
    return entry;
}

QWidget* limitLegend(const ModelWindowHistoryPlot& plot, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (const auto& item : plot.legend())
        layout->addLayout(legendItem(item, ModelWindowStyle::color(plot.kind), row));
    layout->addStretch(1);
    return row;
}

} // namespace

ModelWindowHistoryView::ModelWindowHistoryView(ModelWindowHistoryPlot plot, QWidget* parent)
    : QWidget(parent)
    , m_plot(std::move(plot))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Without points no chart, inspector or line labels are made, so inspect() and setPlot() test
    // m_chart before they call refresh().
    if (m_plot.points().empty()) {
        layout->addWidget(plotLabel(ModelWindowHistoryPlot::kEmptyText, TextStyle::caption, Tone::secondary, this));
        return;
    }
    m_chart = new ChartView(this);
    m_chart->setFixedHeight(int(m_plot.height));
    m_chart->setAccessibleName(QString::fromStdString(m_plot.accessibilityLabel()));
    layout->addWidget(m_chart);
    layout->addWidget(limitLegend(m_plot, this));
    m_inspector = new ReadingTimeInspector(this);
    m_inspector->setOnSelect([this](Date moment) { inspect(moment); });
    layout->addWidget(m_inspector);
    m_lines = new QWidget(this);
    auto* lines = new QVBoxLayout(m_lines);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    // One label per window in the order of windows(), which refresh() relies on when it indexes
    // them.
    for ([[maybe_unused]] const auto& window : m_plot.windows()) {
        m_lineLabels.push_back(plotLabel({}, TextStyle::caption, Tone::primary, m_lines));
        lines->addWidget(m_lineLabels.back());
    }
    layout->addWidget(m_lines);
    layout->addWidget(plotLabel(ModelWindowHistoryPlot::kNote, TextStyle::caption, Tone::secondary, this));
    // The time axis counts Unix seconds, so the pointer's value is converted before it becomes the
    // inspected moment.
    new ChartPointerSelection(m_chart, [this](double value) { inspect(dateFromUnixSeconds(value)); });
    // Comes last because it uses the chart, the inspector and the labels made above.
    refresh();
}

void ModelWindowHistoryView::inspect(Date moment)
{
    m_plot.inspection = moment;
    if (m_chart)
        refresh();
}

bool ModelWindowHistoryView::setPlot(ModelWindowHistoryPlot plot)
{
    // The legend and line labels were made for these windows, and the colour for this kind, so
    // neither may change in place. A move between having points and having none needs other
    // widgets and is refused too.
    if (plot.kind != m_plot.kind || plot.windows() != m_plot.windows() || plot.points().empty() != !m_chart)
        return false;
    // Carried over before m_plot is overwritten; otherwise each redraw would replace the moment
    // being inspected with the incoming plot's own.
    plot.inspection = m_plot.inspection;
    m_plot = std::move(plot);
    if (!m_chart)
        return true;
    m_chart->setFixedHeight(int(m_plot.height));
    m_chart->setAccessibleName(QString::fromStdString(m_plot.accessibilityLabel()));
    refresh();
    return true;
}

void ModelWindowHistoryView::refresh()
{
    m_chart->setContent(m_plot.content());
    m_inspector->setContent(m_plot.inspectionTimes(), m_plot.inspection, m_plot.inspectorTitle(), true);
    // The pointer moves the moment many times a second: the lines take the new text in place.
    const auto windows = m_plot.windows();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        QLabel* label = m_lineLabels[i];
        const auto line = m_plot.inspectionLine(windows[i]);
        // Text that has not changed is not set again, which spares the label an update. A label
        // without a reading near enough keeps its old text but is hidden below.
        if (line && label->text() != QString::fromStdString(*line))
            label->setText(QString::fromStdString(*line));
        label->setVisible(line.has_value());
    }
    // Hidden as a whole until a moment is inspected, so the layout reserves no room for it.
    m_lines->setVisible(m_plot.inspection.has_value());
}

} // namespace tallyvane
