/*
 * Plots one metric of the coming hours and reads out one inspected sample. The mouse on the chart
 * and the slider both write m_inspection, a position in m_trend, while the picker writes m_metric.
 * Each such change, like new values, ends in redraw(), which sets the widgets from the members
 * alone. As redraw() also moves the slider, it has to silence the slider's signal to keep that
 * path one-way.
 */
#include "Tallyvane/Weather/Dashboard/MacPopoverTrend.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QVBoxLayout>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/SliderValueText.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Weather/WeatherFormatting.h"

namespace tallyvane {

namespace {

// Shared by the chart and the text that replaces it, so that swapping them does not pull up the
// row below.
constexpr int kTrendChartHeight = 118;

} // namespace

MacPopoverTrend::MacPopoverTrend(QWidget* parent)
    : QWidget(parent)
    , m_picker(new SegmentedPicker(
          QStringLiteral("Forecast measurement"), { { "Temperature", "Temperature" }, { "Rain", "Rain" } }, this))
    , m_chart(new ChartView(this))
    , m_empty(TextStyles::styledLabel({}, TextStyle::caption, Tone::secondary, this))
    , m_readout(PointFont::label({}, 11, Tone::secondary, this))
    , m_inspectLabel(PointFont::label("Inspect", 10, Tone::secondary, this))
    , m_slider(new QSlider(Qt::Horizontal, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(PointFont::label("Next 12 hours", 12, Tone::primary, this, QFont::DemiBold));
    header->addStretch(1);
    m_picker->allowNarrowButtons();
    m_picker->setWidth(156);
    header->addWidget(m_picker);
    column->addLayout(header);

    m_chart->setFixedHeight(kTrendChartHeight);
    // Without tracking, move events arrive only while a button is held; with it, hovering is
    // enough to inspect.
    m_chart->setMouseTracking(true);
    m_chart->installEventFilter(this);
    column->addWidget(m_chart);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(kTrendChartHeight);
    column->addWidget(m_empty);

    auto* inspection = new QHBoxLayout;
    inspection->setSpacing(8);
    QFont digits = m_readout->font();
    digits.setStyleHint(QFont::Monospace);
    m_readout->setFont(digits);
    inspection->addWidget(m_readout);
    inspection->addStretch(1);
    inspection->addWidget(m_inspectLabel);
    m_slider->setFixedWidth(60);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    SliderValueText::set(*m_slider, QStringLiteral("No reading"));
    m_slider->setAccessibleName(QStringLiteral("Inspect forecast hour"));
    inspection->addWidget(m_slider);
    column->addLayout(inspection);

    connect(m_picker, &SegmentedPicker::picked, this, [this](const std::string& value) {
        // Any value other than "Rain" selects the temperature.
        setMetric(value == "Rain" ? TrendChartContent::Metric::rain : TrendChartContent::Metric::temperature);
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // A value already inspected needs no second drawing.
        if (m_inspection == value)
            return;
        m_inspection = value;
        redraw();
    });
    redraw();
}

// The inspected position is kept, not the hour it stood for; redraw() checks it against the new
// number of samples.
void MacPopoverTrend::setValues(std::vector<WeatherSample> samples, const WeatherSettings& settings)
{
    m_trend = TrendChartContent::trendSamples(std::move(samples));
    m_unit = settings.temperatureUnit;
    redraw();
}

void MacPopoverTrend::setMetric(TrendChartContent::Metric metric)
{
    m_metric = metric;
    redraw();
}

// Turns a horizontal position in the chart's coordinates into a time and picks the sample nearest
// to it. With a plot from 40 to 240 and a range of 43200 seconds, x = 140 lies halfway, 21600
// seconds after the low end. A position beside the plot gives a time outside the range, which
// nearestIndex() is left to match.
void MacPopoverTrend::updateInspection(double x)
{
    const QRectF plot = m_chart->plotRect();
    // A plot without width, as before the chart is laid out, would mean dividing by zero below.
    if (m_trend.empty() || plot.width() <= 0)
        return;
    const auto [low, high] = m_chart->xRange();
    const double seconds = low + (x - plot.left()) / plot.width() * (high - low);
    if (!std::isfinite(seconds))
        return;
    if (const auto index = TrendChartContent::nearestIndex(m_trend, dateFromUnixSeconds(seconds))) {
        m_inspection = double(*index);
        redraw();
    }
}

bool MacPopoverTrend::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chart) {
        const bool press = event->type() == QEvent::MouseButtonPress;
        const bool move = event->type() == QEvent::MouseMove;
        // Only these two types are handled, and both are mouse events, which is what makes the
        // cast valid. The event is passed on afterwards, so the chart still receives it.
        if (press || move)
            updateInspection(static_cast<QMouseEvent*>(event)->position().x());
    }
    return QWidget::eventFilter(watched, event);
}

void MacPopoverTrend::redraw()
{
    // Set from the member, so the picker also follows a setMetric() that did not come from it.
    m_picker->setCurrent(std::string(TrendChartContent::rawValue(m_metric)));
    const auto inspected = TrendChartContent::inspectedIndex(m_trend.size(), m_inspection);
    // Decided by the points of the chosen metric, not by the samples: there may be samples and
    // still nothing to plot.
    const bool plotted = !TrendChartContent::points(m_trend, m_metric, m_unit).empty();
    m_chart->setVisible(plotted);
    m_empty->setVisible(!plotted);
    m_empty->setText(QString::fromStdString(TrendChartContent::emptyText(m_metric)));
    if (plotted) {
        m_chart->setContent(TrendChartContent::chart(
            m_trend, m_metric, m_unit, inspected, Calendar::current(), ClockText::localeHourCycle()));
        m_chart->setAccessibleName(QString::fromStdString(TrendChartContent::accessibleName(m_metric, m_unit)));
    }
    // Depends on the inspected sample alone, so the readout can show while the chart is replaced
    // by the empty text.
    m_readout->setVisible(bool(inspected));
    if (inspected)
        m_readout->setText(QString::fromStdString(TrendChartContent::readout(m_trend[*inspected], m_metric, m_unit)));
    // One sample leaves nothing to slide between.
    const bool sliding = m_trend.size() >= 2;
    m_inspectLabel->setVisible(sliding);
    m_slider->setVisible(sliding);
    if (sliding) {
        // setRange() clamps the value and would report it: a slider at 11 given six samples drops
        // to 5, and the handler would store that 5 as the inspection and call redraw() again from
        // within itself.
        const QSignalBlocker quiet(m_slider);
        m_slider->setRange(0, int(m_trend.size()) - 1);
        if (inspected)
            m_slider->setValue(int(*inspected));
        // Gives the slider the hour as its value text, since the bare index would mean nothing to
        // a listener.
        SliderValueText::set(*m_slider,
            inspected ? QString::fromStdString(WeatherFormatting::hourLabel(m_trend[*inspected].date))
                      : QStringLiteral("No reading"));
    }
}

} // namespace tallyvane
