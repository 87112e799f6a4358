#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include <optional>

#include "MeterCore/Date.h"
#include "WeatherCore/ConsensusForecast.h"
#include "WeatherCore/WeatherCondition.h"

class QPainter;

namespace tallyvane {

// Rich: gradients, a highlight ring on the orb and soft shadows. Flat: every element in one colour,
// for places that carry a single tint (the panel).
struct WeatherConditionIconStyle {
    std::optional<QColor> flat;

    static WeatherConditionIconStyle rich() { return {}; }
    static WeatherConditionIconStyle flatIn(QColor colour) { return { colour }; }
};

// A weather condition drawn from simple shapes whose lengths are fractions of one size, so the
// same drawing serves rows and headers. Day and night change only the sky. Main thread only (the
// blurred shadows are cached per element, size and palette, so each is blurred once).
namespace WeatherConditionIcon {

// Draws the icon centred on `square`, whose width is the size. Nothing is clipped: the bolt and
// the precipitation reach below the square.
void paint(QPainter& painter, const QRectF& square, WeatherCondition condition, const WeatherConditionIconStyle& style,
    bool isDaylight);

// How far the drawing reaches below the bottom of its square, in sides: the storm's bolt.
qreal overhang(WeatherCondition condition);

// The square to draw into so that the whole drawing lies inside `box`: the largest one that,
// with what reaches below it, fits; centred in the box. For hosts that cannot let it reach out.
QRectF fittedSquare(WeatherCondition condition, const QRectF& box);

// The square to draw a one-colour icon into so that its ink fills as much of `box` as it can,
// centred in it. A cloud is wider than tall, so in a box wider than high it is drawn larger than
// in its fitted square; where a face has only a few pixels for the icon, that is what keeps it
// readable.
QRectF inkFittedSquare(WeatherCondition condition, bool isDaylight, const QRectF& box);

// The icon in a transparent image of side × side points at the pixel ratio, drawn into its fitted
// square so that nothing is cut off.
QImage image(
    WeatherCondition condition, qreal side, const WeatherConditionIconStyle& style, bool isDaylight, qreal pixelRatio);

// The icon at its full size in a transparent image `side` wide, its square at the top and what
// reaches below it (`overhang` sides) under that, for hosts that let it reach past its square.
QImage reachingImage(
    WeatherCondition condition, qreal side, const WeatherConditionIconStyle& style, bool isDaylight, qreal pixelRatio);

// What the consensus shows now: its current condition and whether the sun is up at its place;
// a partly cloudy day without a consensus or a current hour.
struct Sky {
    WeatherCondition condition = WeatherCondition::partlyCloudy;
    bool isDaylight = true;
};
Sky currentSky(const std::optional<ConsensusForecast>& consensus, Date now);

// How many shadow images were blurred since the start: each (element, size, palette) once.
int shadowsBlurred();

} // namespace WeatherConditionIcon

} // namespace tallyvane
