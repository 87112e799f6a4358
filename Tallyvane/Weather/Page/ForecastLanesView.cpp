/*
 * Shows one chart record as three stacked rows: the plot, a read-out line and a legend. The record
 * stays in m_chart, and ForecastLanesContent turns it into drawable content, so the code here
 * mostly moves data into widgets. The plot holds the selected position; when it signals a change,
 * followSelection copies that position into m_chart and rewrites the read-out. The read-out labels
 * are built once and refilled, while the legend entries are rebuilt when they differ.
 */
#include "Tallyvane/Weather/Page/ForecastLanesView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Kit/MenuFlow.h"
#include "Tallyvane/Weather/Page/ForecastLanesContent.h"

namespace tallyvane {

namespace {

// A legend swatch: a short line, or a dot, in the item's colour.
class LegendSwatch : public QWidget {
public:
    explicit LegendSwatch(ForecastLanesContent::LegendItem item, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_item(std::move(item))
    {
        // The width follows the drawing, because paintEvent draws from x = 0 to the full width: a
        // dot of 8 gives a widget of 8 by 10, a line one of 14 by 10.
        setFixedSize(m_item.dot > 0 ? m_item.dot : 14, 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The key is resolved on each paint, so a swatch follows the palette without being
        // rebuilt. The item's own colour is used when the key is empty or not found.
        const NamedColor* named = m_item.colorKey.empty() ? nullptr : MeterChartStyle::byKey(m_item.colorKey);
        QColor color = named ? named->resolve() : m_item.color;
        // The opacity scales the alpha the colour already has: 0.5 on a half-transparent colour
        // paints at about 0.25.
        color.setAlphaF(float(color.alphaF() * m_item.opacity));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        if (m_item.dot > 0)
            painter.drawEllipse(QRectF(0, (height() - m_item.dot) / 2.0, m_item.dot, m_item.dot));
        else
            painter.drawRoundedRect(QRectF(0, 3.5, 14, 3), 1.5, 1.5);
    }

private:
    ForecastLanesContent::LegendItem m_item;
};

} // namespace

// The memo is kept by reference and used again in setChart, so it must outlive the view.
ForecastLanesView::ForecastLanesView(WeatherForecastChart chart, SolarMemo& memo, QWidget* parent)
    : QWidget(parent)
    , m_chart(std::move(chart))
    , m_memo(memo)
    , m_chartView(new ChartView(this))
    , m_readout(new QWidget(this))
    , m_hour(new QLabel(QStringLiteral(" "), m_readout))
    , m_legend(new QWidget(this))
{
    m_chartView->setCalendar(m_chart.context.calendar);
    m_chartView->setHourCycle(m_chart.context.hourCycle);
    m_chartView->setFixedHeight(400);
    m_chartView->setContent(ForecastLanesContent::content(m_chart, memo));
    m_chartView->setAccessibleName(QStringLiteral("Forecast lanes for temperature, rain, wind and UV"));
    // The labels and the legend's layout must exist before they are filled: followSelection writes
    // through m_pairs, and fillLegend fetches the layout from m_legend.
    buildReadout();
    // The entries wrap onto a second line on a narrow page.
    auto* legend = new MenuFlowLayout(m_legend, 14);
    legend->setContentsMargins(0, 0, 0, 0);
    fillLegend();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_chartView);
    column->addWidget(m_readout);
    column->addWidget(m_legend);
    // Until the first signal the hour is a blank and the pairs stay hidden.
    connect(m_chartView, &ChartView::readoutChanged, this, &ForecastLanesView::followSelection);
}

void ForecastLanesView::setChart(WeatherForecastChart chart)
{
    m_chart = std::move(chart);
    m_chartView->setCalendar(m_chart.context.calendar);
    m_chartView->setHourCycle(m_chart.context.hourCycle);
    m_chartView->setContent(ForecastLanesContent::content(m_chart, m_memo));
    fillLegend();
    // Runs last: it replaces the selection that came with the new record by the plot's current
    // one, then looks that time up in the new hours.
    followSelection();
}

void ForecastLanesView::buildReadout()
{
    // The hour in semibold, then each pair's label in the secondary style beside its value. The
    // line wraps between whole pairs where the page is narrower than it, so it never widens the page.
    auto* row = new MenuFlowLayout(m_readout, 14);
    row->setContentsMargins(0, 0, 0, 0);
    TextStyles::apply(*m_hour, TextStyle::caption, Tone::primary, QFont::DemiBold);
    row->addWidget(m_hour);
    for (int i = 0; i < kReadoutPairs; ++i) {
        auto* pair = new QWidget(m_readout);
        auto* pairRow = new QHBoxLayout(pair);
        pairRow->setContentsMargins(0, 0, 0, 0);
        pairRow->setSpacing(4);
        auto* label = new QLabel(pair);
        TextStyles::apply(*label, TextStyle::caption, Tone::secondary);
        auto* value = new QLabel(pair);
        TextStyles::apply(*value, TextStyle::caption);
        pairRow->addWidget(label);
        pairRow->addWidget(value);
        pair->hide();
        row->addWidget(pair);
        // Slot i shows the i-th pair of readoutPairs. The labels belong to their parent widget;
        // the array only points at them.
        m_pairs[std::size_t(i)] = { label, value };
    }
}

void ForecastLanesView::fillLegend()
{
    auto items = ForecastLanesContent::legend(m_chart);
    // Equal items mean the existing widgets still fit, so nothing is rebuilt. An empty list does
    // not take this shortcut.
    if (items == m_legendItems && !items.empty())
        return;
    m_legendItems = std::move(items);
    const auto& shown = m_legendItems;
    QLayout* legend = m_legend->layout();
    clearLayout(legend);
    for (const auto& item : shown) {
        auto* entryWidget = new QWidget(m_legend);
        auto* entry = new QHBoxLayout(entryWidget);
        entry->setContentsMargins(0, 0, 0, 0);
        entry->setSpacing(5);
        entry->addWidget(new LegendSwatch(item, entryWidget));
        auto* text = new QLabel(QString::fromStdString(item.text), entryWidget);
        TextStyles::apply(*text, TextStyle::caption, Tone::secondary);
        entry->addWidget(text);
        legend->addWidget(entryWidget);
    }
}

void ForecastLanesView::followSelection()
{
    const auto readout = m_chartView->currentReadout();
    m_chart.selection = readout ? std::optional(dateFromUnixSeconds(readout->x)) : std::nullopt;
    // readoutLine works from m_chart, so the selection has to be updated before this call.
    m_readout->setAccessibleName(QString::fromStdString(ForecastLanesContent::readoutLine(m_chart)));
    // Without a selected hour the line keeps its height with a blank.
    const auto point = m_chart.selectedPoint();
    m_hour->setText(point ? QString::fromStdString(m_chart.context.dayTimeLabel(point->time)) : QStringLiteral(" "));
    const auto pairs = point ? ForecastLanesContent::readoutPairs(m_chart, *point)
                             : std::vector<std::pair<std::string, std::string>> {};
    for (std::size_t i = 0; i < m_pairs.size(); ++i) {
        const auto [label, value] = m_pairs[i];
        const bool shown = i < pairs.size();
        if (shown) {
            label->setText(QString::fromStdString(pairs[i].first));
            value->setText(QString::fromStdString(pairs[i].second));
        }
        // The parent is the pair's own widget, so label and value appear and vanish together.
        // Without a point, `pairs` is empty and every slot is hidden.
        label->parentWidget()->setVisible(shown);
    }
}

} // namespace tallyvane
