#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Charts/ClockText.h"

namespace tallyvane {

enum class ChipTone { plain, good, warn, bad };

// What the dropdown kit's blocks show, apart from their widgets.
namespace MenuKitRules {

struct ChipColors {
    QColor foreground;
    QColor background;
};
// `primary` is the text colour of the palette and `window` the ground the chip stands on; the good
// tone uses the chart palette's green. A coloured tone's text reads at 4.5:1 on its tint.
ChipColors chipColors(ChipTone tone, const QColor& primary, const QColor& window);

inline constexpr const char* kWaitingForReading = "Waiting for a reading";
// The footer's status text: `withoutReading` without a reading ("Waiting for a reading" while one
// may come, else why none will), "Updated just now" below a minute (a date in the future
// included), else "Updated " and the short time.
std::string footerStatus(std::optional<Date> updated, Date now, const Calendar& calendar, ClockText::HourCycle cycle,
    std::string_view withoutReading = kWaitingForReading);

// A fraction kept in 0...1; not a number counts as full.
double clampFraction(double fraction);
// The fill width of a meter bar of width `width`, and the left edge of its 2-point marker.
double meterFillWidth(double fraction, double width);
double meterMarkerLeft(double marker, double width);

// The sparkline's points in a w x h box: from 0 at the bottom to the largest value at the top, or
// to `ceiling` when given (values above it are drawn at the top).
std::vector<QPointF> sparklinePoints(
    const std::vector<double>& values, double width, double height, std::optional<double> ceiling = std::nullopt);
// The same with each value at its time (in order, in any unit): the first at the left edge, the last
// at the right and the rest by how much time lies between, so a pause in the readings keeps its width.
std::vector<QPointF> timedSparklinePoints(const std::vector<double>& times, const std::vector<double>& values,
    double width, double height, std::optional<double> ceiling = std::nullopt);

// The first grapheme of a name, case unchanged; empty for an empty name.
QString initial(const QString& name);

} // namespace MenuKitRules
} // namespace tallyvane
