/*
 * Shows recent traffic rates as a chart and lets the user inspect one moment by hovering or with a
 * slider. New points, a new window or a new inspected time each update a member and then call
 * reevaluate, which builds a fresh TrafficHistoryContent at the clock's time and hands it to
 * present. That method alone writes the content to the widgets, choosing between a waiting page
 * and a chart page. Hovering sets only the inspected time, while the slider also records its
 * offset.
 */
#include "Tallyvane/Bandwidth/Dashboard/DashboardTrafficHistory.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

#include "Tallyvane/Bandwidth/Page/PageWidgets.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/SliderValueText.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/DashboardParts.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Kit/RoundedPanel.h"

namespace tallyvane {

namespace {

// The slider works in whole numbers, so the 0 to 1 offset is scaled by this; one step is 0.6 s of
// a 10-minute window and 3.6 s of an hour.
constexpr int kSliderSteps = 1000;

QWidget* legendBar(const NamedColor& colour, QWidget* parent)
{
    // The fill keeps a reference to the colour, so callers must pass one that outlives the bar.
    auto* bar = new RoundedPanel({ .radius = 1, .fill = [&colour] { return colour.resolve(); }, .border = {} }, parent);
    bar->setFixedSize(12, 2);
    bar->setObjectName(QStringLiteral("legendBar"));
    AccessibleElement::hide(*bar); // the text beside it names the line
    return bar;
}

} // namespace

DashboardTrafficHistory::DashboardTrafficHistory(Clocking clocking, double chartHeight, QWidget* parent)
    : QWidget(parent)
    , m_clocking(std::move(clocking))
{
    auto* column = PageWidgets::column(this, 8);
    m_picker = DashboardParts::pickerHeader(column, "Traffic history", QStringLiteral("Traffic history range"),
        { { "10", "10m" }, { "60", "1h" } }, 86, "10", this);
    // The picker's values are the minutes as text, "10" and "60", so std::stoi gets a plain
    // number; a new choice must be numeric too.
    connect(
        m_picker, &SegmentedPicker::picked, this, [this](const std::string& value) { setMinutes(std::stoi(value)); });

    auto* legend = new QHBoxLayout;
    legend->setSpacing(14);
    for (const auto& [colour, title] :
        { std::pair(&MeterChartStyle::blue(), "Download"), std::pair(&MeterChartStyle::teal(), "Upload") }) {
        auto* entry = new QHBoxLayout;
        entry->setSpacing(4);
        entry->addWidget(legendBar(*colour, this), 0, Qt::AlignVCenter);
        entry->addWidget(PointFont::label(title, 10, Tone::secondary, this));
        legend->addLayout(entry);
    }
    legend->addStretch(1);
    m_unit = PointFont::label({}, 10, Tone::secondary, this);
    legend->addWidget(m_unit);
    column->addLayout(legend);

    // The waiting text keeps the chart's height, so the section does not jump.
    m_body = new QStackedWidget(this);
    m_waiting = new QLabel(QStringLiteral("Waiting for traffic samples"), m_body);
    m_waiting->setFont(TextStyles::font(TextStyle::caption));
    TextStyles::applyColor(*m_waiting, Tone::secondary);
    m_waiting->setAlignment(Qt::AlignCenter);
    // Rounded up as for the chart below, so a fractional height gives both pages the same whole
    // number of pixels.
    m_waiting->setMinimumHeight(int(std::ceil(chartHeight)));
    m_body->addWidget(m_waiting);

    auto* shown = new QWidget(m_body);
    auto* shownColumn = PageWidgets::column(shown, 8);
    auto* panel = new RoundedPanel({ .radius = 8, .fill = [] { return primaryAt(0.025f); }, .border = {} }, shown);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(8, 8, 8, 8);
    m_chart = new ChartView(panel);
    m_chart->setCalendar(m_clocking.calendar);
    m_chart->setHourCycle(m_clocking.cycle);
    m_chart->setFixedHeight(int(std::ceil(chartHeight)));
    m_chart->setMinimumWidth(200);
    // Mouse moves over the chart reach this widget through eventFilter, which turns them into an
    // inspected time.
    m_chart->installEventFilter(this);
    panelLayout->addWidget(m_chart);
    shownColumn->addWidget(panel);
    m_readout = PointFont::label({}, 10, Tone::secondary, shown);
    shownColumn->addWidget(m_readout);
    m_note = PointFont::label("Breaks in the line indicate missing readings.", 10, Tone::secondary, shown);
    shownColumn->addWidget(m_note);
    m_inspect = new DisclosureButton(QStringLiteral("Inspect readings"), shown);
    m_inspect->setTitles(QStringLiteral("Inspect readings"), QStringLiteral("Inspect readings"), true);
    m_inspect->setFont(PointFont::font(11));
    TextStyles::applyColor(*m_inspect, Tone::secondary);
    shownColumn->addWidget(m_inspect, 0, Qt::AlignLeft);
    m_slider = new QSlider(Qt::Horizontal, shown);
    m_slider->setRange(0, kSliderSteps);
    // Set before valueChanged is connected, so starting at the right-hand end does not select a
    // time.
    m_slider->setValue(kSliderSteps);
    SliderValueText::set(*m_slider, QString());
    m_slider->setAccessibleName(QStringLiteral("Reading time"));
    m_slider->setVisible(false);
    connect(m_inspect, &DisclosureButton::expandedChanged, m_slider, &QWidget::setVisible);
    connect(m_slider, &QSlider::valueChanged, this,
        [this](int value) { setInspectionOffset(double(value) / kSliderSteps); });
    shownColumn->addWidget(m_slider);
    m_body->addWidget(shown);
    column->addWidget(m_body);

    // Must come last: present writes to the labels, chart and slider created above. It also fills
    // m_content, which content() dereferences without a check.
    reevaluate();
}

void DashboardTrafficHistory::setInputs(std::vector<BandwidthRatePoint> points, const BandwidthUISettings& settings)
{
    m_points = std::move(points);
    m_settings = settings;
    reevaluate();
}

void DashboardTrafficHistory::reevaluate()
{
    // Built anew each time because the window ends at the clock's present time, so even unchanged
    // points can give a different chart.
    present(TrafficHistoryContent({ .points = m_points,
        .settings = m_settings,
        .minutes = m_minutes,
        .selectedDate = m_selectedDate,
        .now = m_clocking.clock.now(),
        .calendar = m_clocking.calendar,
        .cycle = m_clocking.cycle }));
}

void DashboardTrafficHistory::setMinutes(int minutes)
{
    // Picking the current window again changes nothing, so the inspected time survives. Since
    // m_minutes is updated before the picker is, a call coming back from the picker would also end
    // here.
    if (minutes == m_minutes)
        return;
    m_minutes = minutes;
    m_picker->setCurrent(std::to_string(minutes));
    // A new window clears the inspected time; the slider stays where it is.
    m_selectedDate.reset();
    reevaluate();
}

void DashboardTrafficHistory::setSelectedDate(std::optional<Date> date)
{
    m_selectedDate = date;
    reevaluate();
}

void DashboardTrafficHistory::setInspectionOffset(double offset)
{
    m_inspectionOffset = offset;
    // An offset of 0.5 gives position 500. When the slider itself made the call, the position
    // already matches and the block below is skipped.
    const int position = int(std::lround(offset * kSliderSteps));
    if (m_slider->value() != position) {
        // Without the blocker, moving the slider would emit valueChanged and re-enter this method
        // with the offset rounded to a whole step.
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(position);
    }
    setSelectedDate(TrafficHistoryContent::offsetDate(m_clocking.clock.now(), m_minutes, offset));
}

void DashboardTrafficHistory::hoverAt(double x)
{
    // Page 1 holds the chart; on the waiting page there is no time to point at.
    if (m_body->currentIndex() != 1)
        return;
    const QRectF plot = m_chart->plotRect();
    // Written as a negation so that a NaN width is rejected as well, and the division below never
    // sees a zero width.
    if (!(plot.width() > 1))
        return;
    const auto [start, end] = m_chart->xRange();
    // Linear mapping from pixels to Unix seconds: with the plot starting at 40 and 400 wide, x =
    // 140 is a quarter of the way, or 150 s into a 600 s range. Positions outside the plot are not
    // clamped here.
    setSelectedDate(dateFromUnixSeconds(start + (x - plot.left()) / plot.width() * (end - start)));
}

bool DashboardTrafficHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chart && event->type() == QEvent::MouseMove)
        hoverAt(static_cast<QMouseEvent*>(event)->position().x());
    // The move is only observed, not consumed, so the chart still handles it.
    return QWidget::eventFilter(watched, event);
}

void DashboardTrafficHistory::present(TrafficHistoryContent content)
{
    // Stored before anything is shown, since every text below is read from this copy.
    m_content.emplace(std::move(content));
    m_unit->setText(QString::fromStdString(m_content->unitLabel()));
    if (m_content->isEmpty()) {
        m_body->setCurrentIndex(0);
        // The chart page keeps its previous content while hidden; it is rewritten before the next
        // non-empty content appears.
        return;
    }
    m_body->setCurrentIndex(1);
    m_chart->setContent(m_content->chart());
    m_chart->setAccessibleName(QString::fromStdString(m_content->accessibilityLabel()));
    const auto text = QString::fromStdString(m_content->inspectionText());
    m_readout->setText(text);
    SliderValueText::set(*m_slider, text);
    m_note->setVisible(m_content->showsBreakNote());
}

} // namespace tallyvane
