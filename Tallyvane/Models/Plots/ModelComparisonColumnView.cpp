/*
 * Builds one comparison card: a button that reads as a link, a quality line, and a heading with a
 * chart for each series. The constructor creates the widgets once and stores the charts in the
 * same order as the column's series. Later time changes go through setTime, which updates the
 * stored column and pushes fresh content into those same widgets, so nothing is rebuilt.
 */
#include "Tallyvane/Models/Plots/ModelComparisonColumnView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/ReadableLinks.h"
#include "Tallyvane/Models/Plots/PlotLabel.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

namespace {

RoundedPanel::Style comparisonCardStyle()
{
    // Fill and border are functions that look the colour up when called, so no colour is fixed
    // here. The border is the primary text colour at 10% opacity.
    return { 8, [] { return QColor(QPalette().color(QPalette::Window)); },
        [] {
            QColor border = TextStyles::color(Tone::primary);
            border.setAlphaF(0.1f);
            return border;
        },
        1 };
}

QWidget* seriesBlock(
    const ModelComparisonColumn& column, const ModelAllowanceSeries& series, ChartView* chart, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* heading = new QHBoxLayout;
    heading->addWidget(
        plotLabel(ModelWindowStyle::windowLabel(series.window), TextStyle::caption, Tone::primary, block));
    heading->addStretch(1);
    // A series without a last reported value keeps only its window label in the heading.
    if (const auto last = column.lastReported(series))
        heading->addWidget(plotLabel(*last, TextStyle::caption, Tone::primary, block, QFont::DemiBold));
    layout->addLayout(heading);
    // The chart arrives without a parent; from here the block owns it and deletes it along with
    // the card.
    chart->setParent(block);
    chart->setFixedHeight(int(ModelComparisonColumn::kChartHeight));
    chart->setAccessibleName(QString::fromStdString(column.chartLabel(series)));
    chart->setContent(column.chart(series));
    layout->addWidget(chart);
    return block;
}

} // namespace

// The button's text is read from m_column, because the column argument has already been moved
// from. This needs m_column to stay declared before m_open in the class.
ModelComparisonColumnView::ModelComparisonColumnView(ModelComparisonColumn column, QWidget* parent)
    : RoundedPanel(comparisonCardStyle(), parent)
    , m_column(std::move(column))
    , m_open(new QPushButton(TextStyles::plainButtonText(QString::fromStdString(m_column.kind.displayName())), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    m_open->setFlat(true);
    m_open->setCursor(Qt::PointingHandCursor);
    m_open->setFont(TextStyles::font(TextStyle::headline));
    Symbols::showIcon(*m_open, "chart.xyaxis.line");
    // The palette's link colour where it reads, asked again when the appearance changes.
    TextStyles::applyColor(*m_open, [] { return readableLink(QApplication::palette()); });
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_column.open)
            m_column.open();
    });
    layout->addWidget(m_open, 0, Qt::AlignLeft);
    m_quality = plotLabel(m_column.quality, TextStyle::caption, Tone::secondary, this);
    layout->addWidget(m_quality);
    if (m_column.series.empty())
        layout->addWidget(plotLabel(ModelComparisonColumn::kNoHistoryText, TextStyle::caption, Tone::secondary, this));
    for (const auto& series : m_column.series) {
        // Exactly one chart is pushed per series, in loop order; setTime relies on equal indexes.
        m_charts.push_back(new ChartView);
        layout->addWidget(seriesBlock(m_column, *series, m_charts.back(), this));
    }
    layout->addWidget(plotLabel(ModelComparisonColumn::kFooter, TextStyle::caption2, Tone::secondary, this));
    layout->addStretch(1);
}

void ModelComparisonColumnView::setTime(std::pair<Date, Date> domain, const std::string& quality)
{
    m_column.domain = domain;
    if (quality != m_column.quality) {
        m_column.quality = quality;
        m_quality->setText(QString::fromStdString(quality));
    }
    // The charts are redrawn even when the quality is unchanged, because their content is made
    // from the stored column, whose domain was just replaced.
    for (std::size_t i = 0; i < m_charts.size(); ++i)
        m_charts[i]->setContent(m_column.chart(*m_column.series[i]));
}

} // namespace tallyvane
