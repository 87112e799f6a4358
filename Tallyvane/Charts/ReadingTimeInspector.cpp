/*
 * Maps a selected time to an index in a list of times, and a button press or slider move back to a
 * time. setContent stores the times, derives m_index and brings the controls in line with it. User
 * input goes through chooseIndex to the callback and leaves m_index alone, so the caller has to
 * answer with another setContent for the buttons and the spoken text to move on.
 */
#include "Tallyvane/Charts/ReadingTimeInspector.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Charts/SliderValueText.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Charts/WheelGuardedSlider.h"

namespace tallyvane {

namespace ReadingSelection {

std::size_t selectedIndex(const std::vector<Date>& times, std::optional<Date> selection, bool defaultToLatest)
{
    if (!selection)
        return defaultToLatest && !times.empty() ? times.size() - 1 : 0;
    if (times.size() < 2)
        return 0;
    std::size_t best = 0;
    double bestDistance = std::abs((times[0] - *selection).count());
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double distance = std::abs((times[i] - *selection).count());
        // Strictly less keeps the earlier time on a tie: for times 10, 20 and 30 and a selection
        // of 25 the distances are 15, 5 and 5, and index 1 stays.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<Date> choose(const std::vector<Date>& times, double index)
{
    if (times.empty())
        return std::nullopt;
    const double rounded = std::round(index);
    // Negated so that NaN lands here too, along with the -1 that Previous gives on the first
    // reading.
    if (!(rounded > 0))
        return times.front();
    // Compared as a double, before the cast below, so an index past the end is not converted: with
    // three times, 2.5 rounds to 3 and gives the last.
    if (rounded >= double(times.size() - 1))
        return times.back();
    return times[std::size_t(rounded)];
}

} // namespace ReadingSelection

namespace {

// The selected time as a listener hears it: the abbreviated date and the time with seconds.
QString readingTimeValue(Date date)
{
    const auto local = Calendar::current().local(date);
    return QString::fromStdString(ClockText::dateAndTimeWithSeconds(local, ClockText::localeHourCycle()));
}

} // namespace

ReadingTimeInspector::ReadingTimeInspector(QWidget* parent)
    : QWidget(parent)
    , m_previous(new QToolButton(this))
    , m_slider(new WheelGuardedSlider(Qt::Horizontal, this))
    , m_next(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    Symbols::showIcon(*m_previous, "chevron.left");
    m_previous->setAccessibleName(QStringLiteral("Previous reading"));
    m_previous->setMinimumSize(20, 20);
    Symbols::showIcon(*m_next, "chevron.right");
    m_next->setAccessibleName(QStringLiteral("Next reading"));
    m_next->setMinimumSize(20, 20);
    SliderValueText::set(*m_slider, QString());
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setToolTip(
        QStringLiteral("Use the arrow keys or Previous and Next reading buttons to inspect retained values."));
    layout->addWidget(m_previous);
    layout->addWidget(m_slider, 1);
    layout->addWidget(m_next);
    // Converted before subtracting: an unsigned 0 less 1 would wrap round to a huge index and
    // choose the last reading.
    connect(m_previous, &QToolButton::clicked, this, [this] { chooseIndex(double(m_index) - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { chooseIndex(double(m_index) + 1); });
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) { chooseIndex(value); });
    setVisible(false);
}

void ReadingTimeInspector::setContent(
    std::vector<Date> times, std::optional<Date> selection, const std::string& title, bool defaultToLatest)
{
    m_times = std::move(times);
    m_index = ReadingSelection::selectedIndex(m_times, selection, defaultToLatest);
    setVisible(m_times.size() >= 2);
    if (m_times.size() < 2)
        return;
    // Setting the range or the value can emit valueChanged, which would report a choice the user
    // did not make.
    const QSignalBlocker blocker(m_slider);
    m_slider->setRange(0, int(m_times.size() - 1));
    m_slider->setValue(int(m_index));
    m_slider->setAccessibleName(QString::fromStdString(title));
    SliderValueText::set(*m_slider, readingTimeValue(m_times[m_index]));
    m_previous->setEnabled(m_index > 0);
    m_next->setEnabled(m_index + 1 < m_times.size());
}

void ReadingTimeInspector::chooseIndex(double index)
{
    if (const auto chosen = ReadingSelection::choose(m_times, index); chosen && m_onSelect)
        m_onSelect(*chosen);
}

} // namespace tallyvane
