/*
 * Works out the colours, texts and geometry the dropdown widgets show, keeping no state between
 * calls. Coloured chip tones go through tinted(), which adjusts the text against the grounds it
 * may stand on. Both meter functions share clampFraction, so fill and marker treat odd fractions
 * alike. The evenly spaced sparkline is the timed one with indexes as times, so a change to the
 * scaling reaches both.
 */
#include "Tallyvane/Kit/MenuKitRules.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/ColourContrast.h"
#include "Tallyvane/Charts/MeterChartStyle.h"

namespace tallyvane::MenuKitRules {

namespace {

// Scales the alpha the colour already has: 0.5 at 0.5 gives 0.25.
QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

// `paint` at `opacity` over the opaque `under`.
QColor over(const QColor& under, const QColor& paint, double opacity)
{
    // A plain blend per channel: from 1 towards 0 at 0.06 gives 0.94. The result is opaque and the
    // paint's own alpha is not looked at, so callers pass it in `opacity`.
    const auto mix = [opacity](double from, double to) { return float(from + (to - from) * opacity); };
    return QColor::fromRgbF(
        mix(under.redF(), paint.redF()), mix(under.greenF(), paint.greenF()), mix(under.blueF(), paint.blueF()));
}

// A tone's capsule: the mark colour at `tint`, and the text in the colour text takes, moved on until
// it reads on that tint over the window and over a card's faint panel (the standard orange on its
// own tint reads at under 2:1 on a light window).
ChipColors tinted(SystemColor named, const QColor& mark, float tint, const QColor& window)
{
    const QColor background = withAlpha(mark, tint);
    // A dark window gets a slightly lighter panel and a light window a slightly darker one.
    const QColor panel = over(window, window.lightness() < 128 ? Qt::white : Qt::black, 0.06);
    const QColor text = textColor(named, currentAppearance(), window);
    // Uses the background's alpha and not `tint`, so a mark that is already translucent is blended
    // as it will be drawn.
    return { readableOn(text, { over(window, mark, background.alphaF()), over(panel, mark, background.alphaF()) }),
        background };
}

} // namespace

ChipColors chipColors(ChipTone tone, const QColor& primary, const QColor& window)
{
    switch (tone) {
    case ChipTone::plain:
        return { withAlpha(primary, 0.85f), withAlpha(primary, 0.07f) };
    case ChipTone::good:
        return tinted(SystemColor::green, MeterChartStyle::green().resolve(), 0.15f, window);
    case ChipTone::warn:
        return tinted(SystemColor::orange, systemColor(SystemColor::orange), 0.16f, window);
    case ChipTone::bad:
        return tinted(SystemColor::red, systemColor(SystemColor::red), 0.16f, window);
    }
    // Reached only by a value outside the enumerators; each named tone returns above.
    return { primary, Qt::transparent };
}

std::string footerStatus(std::optional<Date> updated, Date now, const Calendar& calendar, ClockText::HourCycle cycle,
    std::string_view withoutReading)
{
    if (!updated)
        return std::string(withoutReading);
    // A future date gives a negative difference and so passes as just now. Exactly 60 already
    // shows the time.
    if ((now - *updated).count() < 60)
        return "Updated just now";
    return "Updated " + ClockText::hourMinute(calendar.local(*updated), cycle);
}

double clampFraction(double fraction)
{
    // Caught first because std::clamp hands NaN back unchanged, and it would then reach the
    // painter as a width.
    if (std::isnan(fraction))
        return 1;
    return std::clamp(fraction, 0.0, 1.0);
}

double meterFillWidth(double fraction, double width)
{
    return clampFraction(fraction) * width;
}

double meterMarkerLeft(double marker, double width)
{
    // The 1 is half the marker's width: 0.5 on a width of 100 gives 49, so the marker covers 49 to
    // 51.
    return clampFraction(marker) * width - 1;
}

std::vector<QPointF> timedSparklinePoints(const std::vector<double>& times, const std::vector<double>& values,
    double width, double height, std::optional<double> ceiling)
{
    std::vector<QPointF> points;
    // Lists of unequal length are cut to the shorter, and the surplus does not affect the scale
    // either. The early return also keeps the maximum below from being read out of an empty range.
    const std::size_t count = std::min(times.size(), values.size());
    if (count == 0)
        return points;
    const double largest = ceiling ? *ceiling : *std::max_element(values.begin(), values.begin() + count);
    // The tiny floor prevents division by zero: when all values are 0, each point lies on the
    // bottom edge.
    const double scale = std::max(largest, 0.000000001);
    const double first = times.front();
    const double span = times[count - 1] - first;
    points.reserve(count);
    // Times 0, 1, 4 on a width of 100 give x = 0, 25, 100, and a value of 5 on a scale of 10 in a
    // height of 28 gives y = 14. With no time between first and last, as for a single reading, x
    // is 0.
    for (std::size_t i = 0; i < count; ++i)
        points.emplace_back(
            span > 0 ? width * (times[i] - first) / span : 0, (1 - std::min(values[i], scale) / scale) * height);
    return points;
}

std::vector<QPointF> sparklinePoints(
    const std::vector<double>& values, double width, double height, std::optional<double> ceiling)
{
    std::vector<double> steps(values.size());
    // Four values on a width of 90 land at 0, 30, 60 and 90.
    for (std::size_t i = 0; i < steps.size(); ++i)
        steps[i] = double(i);
    return timedSparklinePoints(steps, values, width, height, ceiling);
}

QString initial(const QString& name)
{
    if (name.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    // Stepping by grapheme keeps a letter with its combining accent, or an emoji of several code
    // units, in one piece. If no boundary is found, one code unit is taken.
    const qsizetype end = finder.toNextBoundary();
    return name.left(end > 0 ? end : 1);
}

} // namespace tallyvane::MenuKitRules
