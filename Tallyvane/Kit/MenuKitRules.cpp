#include "Tallyvane/Kit/MenuKitRules.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/MeterChartStyle.h"

namespace tallyvane::MenuKitRules {

namespace {

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

} // namespace

ChipColors chipColors(ChipTone tone, const QColor& primary)
{
    switch (tone) {
    case ChipTone::plain:
        return { withAlpha(primary, 0.85f), withAlpha(primary, 0.07f) };
    case ChipTone::good: {
        const QColor green = MeterChartStyle::green().resolve();
        return { green, withAlpha(green, 0.15f) };
    }
    case ChipTone::warn: {
        const QColor orange = systemColor(SystemColor::orange);
        return { orange, withAlpha(orange, 0.16f) };
    }
    case ChipTone::bad: {
        const QColor red = systemColor(SystemColor::red);
        return { red, withAlpha(red, 0.16f) };
    }
    }
    return { primary, Qt::transparent };
}

std::string footerStatus(std::optional<Date> updated, Date now, const Calendar& calendar, ClockText::HourCycle cycle)
{
    if (!updated)
        return "Waiting for a reading";
    if ((now - *updated).count() < 60)
        return "Updated just now";
    return "Updated " + ClockText::hourMinute(calendar.local(*updated), cycle);
}

double clampFraction(double fraction)
{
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
    return clampFraction(marker) * width - 1;
}

std::vector<QPointF> sparklinePoints(
    const std::vector<double>& values, double width, double height, std::optional<double> ceiling)
{
    std::vector<QPointF> points;
    if (values.empty())
        return points;
    const double largest = ceiling ? *ceiling : *std::max_element(values.begin(), values.end());
    const double scale = std::max(largest, 0.000000001);
    const double steps = double(std::max<std::size_t>(values.size() - 1, 1));
    points.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        points.emplace_back(width * double(i) / steps, (1 - std::min(values[i], scale) / scale) * height);
    return points;
}

QString initial(const QString& name)
{
    if (name.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return name.left(end > 0 ? end : 1);
}

} // namespace tallyvane::MenuKitRules
