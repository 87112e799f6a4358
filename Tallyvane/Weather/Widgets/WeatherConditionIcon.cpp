/*
 * Draws weather icons from vector shapes sized as fractions of the square's side. `paint` turns
 * the condition into a back-to-front list of closures; a coloured drawing runs them straight on
 * the painter over blurred shadows, while a one-colour drawing sends them through `KnockoutLayers`
 * so overlapping shapes stay apart. The functions that make images or fit squares build on that
 * same `paint` and on how far a storm reaches below its square. Shadows, ink measurements and the
 * blur count live in plain statics without a lock, so calls belong on one thread.
 */
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Weather/Widgets/ImageBlur.h"
#include "Tallyvane/Weather/Widgets/KnockoutLayers.h"
#include "WeatherCore/SolarCycle.h"

namespace tallyvane::WeatherConditionIcon {

namespace {

// How one drawing resolves its colours: the flat colour, or the palette of the appearance.
struct Look {
    // When set, it replaces every gradient through `brush`, and shadows and highlights are left
    // out.
    std::optional<QColor> flat;
    Appearance appearance = Appearance::light;
    bool day = true;

    QColor system(SystemColor color) const { return systemColor(color, appearance); }
    QBrush brush(const QBrush& rich) const { return flat ? QBrush(*flat) : rich; }
};

QColor withOpacity(QColor colour, qreal opacity)
{
    // Multiplies the alpha the colour already has, so a translucent colour gets fainter still.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QColor rgb(qreal red, qreal green, qreal blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

QRectF centred(QPointF centre, qreal width, qreal height)
{
    return { centre.x() - width / 2, centre.y() - height / 2, width, height };
}

QLinearGradient topToBottom(const QRectF& frame, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

void fillCapsule(QPainter& painter, const QRectF& frame, const QBrush& brush)
{
    // Half the shorter side as corner radius makes the ends half circles, whichever way the bar
    // lies.
    const qreal radius = std::min(frame.width(), frame.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    painter.fillPath(path, brush);
}

QPen outlinePen(const QColor& colour, qreal width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// The elements below draw around the origin, the centre of the icon's square, at size s.

void orb(QPainter& painter, qreal s, const Look& look)
{
    const QRectF disc = centred({}, 0.70 * s, 0.70 * s);
    // The gradient reaches 0.42 s but the disc ends at 0.35 s, so the rim stops at about five
    // sixths of the way to the outer colour. The inner stop sits one unit from the centre, at
    // 0.085 for a side of 28; the clamp keeps it within 0 to 1 for very small sides.
    QRadialGradient glow(QPointF(), 0.42 * s);
    glow.setColorAt(
        std::clamp(1 / (0.42 * s), 0.0, 1.0), look.day ? look.system(SystemColor::yellow) : QColor(Qt::white));
    glow.setColorAt(1, look.day ? look.system(SystemColor::orange) : rgb(0.62, 0.70, 0.84));
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.brush(glow));
    painter.drawEllipse(disc);
    // The pale inner ring would vanish or disturb the shape in a single colour, and a shadow's
    // silhouette, drawn with a flat look too, needs the disc alone.
    if (look.flat)
        return;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(outlinePen(withOpacity(Qt::white, look.day ? 0.55 : 0.72), std::max(0.03 * s, 1.0)));
    painter.drawEllipse(centred({}, 0.48 * s, 0.48 * s));
}

void cloud(QPainter& painter, qreal s, const Look& look)
{
    // A capsule and two circles overlap into one outline, from 0.33 s above the centre to 0.31 s
    // below it. The order matters in colour, where each gradient covers the one before.
    const QRectF body = centred({ 0, 0.12 * s }, 0.82 * s, 0.38 * s);
    fillCapsule(painter, body, look.brush(topToBottom(body, Qt::white, rgb(0.72, 0.84, 0.95))));
    painter.setPen(Qt::NoPen);
    const QRectF left = centred({ -0.18 * s, -0.02 * s }, 0.42 * s, 0.42 * s);
    painter.setBrush(look.brush(topToBottom(left, Qt::white, rgb(0.78, 0.88, 0.97))));
    painter.drawEllipse(left);
    const QRectF right = centred({ 0.12 * s, -0.07 * s }, 0.52 * s, 0.52 * s);
    painter.setBrush(look.brush(topToBottom(right, Qt::white, rgb(0.70, 0.83, 0.95))));
    painter.drawEllipse(right);
}

enum class Element { orb, cloud };

struct Shadow {
    QColor colour;
    qreal radius; // fraction of s
    qreal drop; // fraction of s, downwards
};

Shadow shadowOf(Element element, const Look& look)
{
    if (element == Element::cloud)
        return { withOpacity(Qt::black, 0.10), 0.04, 0.02 };
    return look.day ? Shadow { withOpacity(look.system(SystemColor::orange), 0.12), 0.045, 0.02 }
                    : Shadow { withOpacity(rgb(0.55, 0.64, 0.80), 0.16), 0.045, 0.02 };
}

void drawElement(QPainter& painter, Element element, qreal s, const Look& look)
{
    if (element == Element::orb)
        orb(painter, s, look);
    else
        cloud(painter, s, look);
}

// Goes up on a cache miss only, so it shows whether repeated drawing reuses the shadows.
int g_blurred = 0;

// The element's silhouette in its shadow colour, blurred, in an image centred on the element
// with room for the blur; cached, so each is blurred once.
const QImage& shadowImage(Element element, qreal s, qreal pixelRatio, const Look& look)
{
    using Key = std::tuple<Element, qint64, qint64, QRgb>;
    static std::map<Key, QImage> cache;
    const Shadow shadow = shadowOf(element, look);
    // Size and ratio are keyed in steps of 1/64, so 28 becomes 1792 and rounding noise does not
    // make new entries. Daylight and appearance need no place in the key: they affect a silhouette
    // through its shadow colour alone.
    const Key key { element, std::llround(s * 64), std::llround(pixelRatio * 64), shadow.colour.rgba() };
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;
    // Keeps the cache from growing without end. Clearing destroys the images handed out before, so
    // a caller must be done with its reference before asking for another shadow.
    if (cache.size() >= 64)
        cache.clear();

    // Three box passes spread about one and a half radii in all, so three radii leave room to
    // spare. A cloud of side 100 has a shadow radius of 4 and a margin of 13.
    const qreal margin = 3 * shadow.radius * s + 1;
    const qreal side = s + 2 * margin;
    QImage image(QSize(int(std::ceil(side * pixelRatio)), int(std::ceil(side * pixelRatio))),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter silhouette(&image);
        silhouette.setRenderHint(QPainter::Antialiasing);
        silhouette.scale(pixelRatio, pixelRatio);
        silhouette.translate(side / 2, side / 2);
        // Goes to `drawElement`, not `drawWithShadow`, so a shadow is not given a shadow of its
        // own. The flat look fills the whole shape with the shadow colour.
        drawElement(silhouette, element, s, { .flat = shadow.colour, .appearance = look.appearance, .day = look.day });
    }
    ImageBlur::blur(image, shadow.radius * s * pixelRatio);
    // Set after painting because the silhouette was scaled by hand; set earlier, the painter would
    // apply the ratio a second time.
    image.setDevicePixelRatio(pixelRatio);
    ++g_blurred;
    return cache.emplace(key, std::move(image)).first->second;
}

void drawWithShadow(QPainter& painter, Element element, qreal s, const Look& look)
{
    if (!look.flat) {
        const qreal pixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QImage& shadow = shadowImage(element, s, pixelRatio, look);
        const QSizeF size = shadow.deviceIndependentSize();
        // The image is centred on the element with its margin on all sides, then lowered by the
        // drop: 0.56 units for a cloud of side 28.
        painter.drawImage(QPointF(-size.width() / 2, -size.height() / 2 + shadowOf(element, look).drop * s), shadow);
    }
    drawElement(painter, element, s, look);
}

void rainStreaks(QPainter& painter, qreal s, const Look& look, int count)
{
    // In one colour a streak narrower than a device pixel fades into grey: it keeps at least that.
    const qreal pixel = 1 / std::sqrt(std::abs(painter.deviceTransform().determinant()));
    // At a side of 12 on a screen of ratio 1, 0.07 s is 0.84, so a flat streak is widened to 1.2.
    // The pitch is built on the width, so the space between streaks stays 0.09 s.
    const qreal width = look.flat ? std::max(0.07 * s, 1.2 * pixel) : 0.07 * s;
    const qreal pitch = width + 0.09 * s;
    for (int i = 0; i < count; ++i) {
        painter.save();
        // Centres the row for odd and even counts alike: three streaks sit at -1, 0 and 1 pitches,
        // two at -0.5 and 0.5. Every second one hangs 0.04 s lower, and the rotation leans their
        // tops to the right.
        painter.translate((i - (count - 1) / 2.0) * pitch, 0.25 * s + (i % 2 == 1 ? 0.04 * s : 0));
        painter.rotate(12);
        const QRectF streak = centred({}, width, 0.22 * s);
        fillCapsule(painter, streak,
            look.brush(topToBottom(streak, look.system(SystemColor::cyan), look.system(SystemColor::blue))));
        painter.restore();
    }
}

// Our own six-armed flake with a small fork on each arm, as wide as a glyph of 0.16 s.
void snowflake(QPainter& painter, QPointF centre, qreal s, const QColor& colour)
{
    const qreal arm = 0.075 * s;
    QPen pen(colour, std::max(0.018 * s, 0.75), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    for (int i = 0; i < 6; ++i) {
        const qreal angle = i * M_PI / 3;
        // Angle 0 points straight up, since y grows downwards, and the arms follow clockwise every
        // 60 degrees.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre, centre + direction * arm);
        // The branches leave at 0.6 of the arm and run 45 degrees to either side. They end at
        // about 0.85 of its length, so the arm's tip stays the outermost point.
        const QPointF fork = centre + direction * (arm * 0.6);
        for (const qreal side : { -1.0, 1.0 }) {
            const qreal branch = angle + side * M_PI / 4;
            painter.drawLine(fork, fork + QPointF(std::sin(branch), -std::cos(branch)) * (arm * 0.35));
        }
    }
}

void snowflakes(QPainter& painter, qreal s, const Look& look)
{
    // The pitch is a flake's width plus a space of 0.10 s, which puts the outer flakes 0.26 s from
    // the middle.
    const qreal pitch = 0.16 * s + 0.10 * s;
    for (int i = 0; i < 3; ++i) {
        const QColor rich = i == 1 ? look.system(SystemColor::cyan) : withOpacity(look.system(SystemColor::blue), 0.8);
        snowflake(painter, { (i - 1) * pitch, 0.28 * s }, s, look.flat.value_or(rich));
    }
}

void fogBars(QPainter& painter, qreal s, const Look& look)
{
    const qreal height = 0.045 * s;
    // The pitch of 0.115 s puts the bars at 0.125 s, 0.24 s and 0.355 s below the centre, across
    // the cloud's lower part and under it.
    const qreal pitch = height + 0.07 * s;
    const QColor colour = look.flat.value_or(withOpacity(look.system(SystemColor::gray), 0.55));
    for (int i = 0; i < 3; ++i)
        fillCapsule(painter, centred({ 0, 0.24 * s + (i - 1) * pitch }, (i == 1 ? 0.72 : 0.58) * s, height), colour);
}

void windBars(QPainter& painter, qreal s, const Look& look)
{
    constexpr std::array<qreal, 3> kWidths { 0.78, 0.62, 0.72 };
    const qreal height = 0.09 * s;
    const qreal pitch = height + 0.10 * s;
    for (int i = 0; i < 3; ++i) {
        const QRectF bar = centred({ 0, (i - 1) * pitch }, kWidths[std::size_t(i)] * s, height);
        // Runs from left to right along the bar, unlike the other fills, which run downwards.
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        gradient.setColorAt(0, look.system(SystemColor::cyan));
        gradient.setColorAt(1, look.system(SystemColor::teal));
        fillCapsule(painter, bar, look.brush(gradient));
    }
}

// How far the bolt reaches below the bottom of the icon's square, in sides.
constexpr qreal kBoltReach = 0.27;

void bolt(QPainter& painter, qreal s, const Look& look)
{
    // The lowest point has y = 1.00, the bottom of the square, so after the shift the tip lies
    // exactly `kBoltReach` below it. `overhang` relies on this: a lower point here would reach
    // past the room that callers keep.
    constexpr std::array<std::array<qreal, 2>, 6> kPoints { { { 0.50, 0.48 }, { 0.36, 0.77 }, { 0.52, 0.74 },
        { 0.42, 1.00 }, { 0.67, 0.64 }, { 0.51, 0.67 } } };
    QPolygonF outline;
    for (const auto& [x, y] : kPoints)
        // From the square's top-left corner, then moved by (0.04 s, 0.27 s).
        outline << QPointF((x - 0.5 + 0.04) * s, (y - 0.5 + kBoltReach) * s);
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    const QRectF frame = path.boundingRect();
    painter.fillPath(
        path, look.brush(topToBottom(frame, look.system(SystemColor::yellow), look.system(SystemColor::orange))));
}

void questionBadge(QPainter& painter, qreal s, const Look& look)
{
    const QRectF square = centred({}, s, s);
    const QColor gray = look.system(SystemColor::gray);
    if (look.flat) {
        painter.setBrush(Qt::NoBrush);
        const qreal width = std::max(0.06 * s, 1.0);
        painter.setPen(outlinePen(*look.flat, width));
        // The ring's stroke straddles its line: inset by half of it, it stays inside the square.
        painter.drawEllipse(square.adjusted(width / 2, width / 2, -width / 2, -width / 2));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(gray, 0.18));
        painter.drawEllipse(square);
    }
    QFont font;
    // Qt refuses a pixel size of zero or less, so tiny icons stop at 1. A side of 28 gives 10.08,
    // rounded to 10.
    font.setPixelSize(std::max(1, int(std::lround(0.36 * s))));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(look.flat.value_or(gray));
    painter.drawText(square, Qt::AlignCenter, QStringLiteral("?"));
}

// The elements a condition is drawn from, back to front, around the centre of its square.
std::vector<KnockoutLayers::Element> elementsOf(WeatherCondition condition, qreal s, const Look& look)
{
    // The closures run after this function has returned, so they hold copies of `s` and `look` and
    // not references.
    const auto shaded = [s, look](Element element) {
        return [s, look, element](QPainter& painter) { drawWithShadow(painter, element, s, look); };
    };
    const auto moved = [s, look](Element element, QPointF by, qreal scale) {
        return [s, look, element, by, scale](QPainter& painter) {
            painter.save();
            painter.translate(by * s);
            // The scale goes on the painter while `s` stays the same, so the shadow cached for the
            // full-size element serves the moved one too.
            painter.scale(scale, scale);
            drawWithShadow(painter, element, s, look);
            painter.restore();
        };
    };
    const auto rain = [s, look](int streaks) {
        return [s, look, streaks](QPainter& painter) { rainStreaks(painter, s, look, streaks); };
    };
    switch (condition) {
    case WeatherCondition::clear:
        return { shaded(Element::orb) };
    case WeatherCondition::mostlyClear:
        // By day this is the same drawing as a clear sky; at night a small cloud is added at the
        // lower right.
        if (look.day)
            return { shaded(Element::orb) };
        return { shaded(Element::orb), moved(Element::cloud, { 0.20, 0.22 }, 0.58) };
    case WeatherCondition::partlyCloudy:
        // In one colour only the sun's outline tells it from the cloud: more of it shows.
        if (look.flat)
            return { moved(Element::orb, { -0.20, -0.20 }, 0.85), shaded(Element::cloud) };
        return { moved(Element::orb, { -0.13, -0.12 }, 1), shaded(Element::cloud) };
    case WeatherCondition::cloudy:
        return { shaded(Element::cloud) };
    case WeatherCondition::fog:
        return { shaded(Element::cloud), [s, look](QPainter& painter) { fogBars(painter, s, look); } };
    case WeatherCondition::drizzle:
        // The number of streaks tells the strength: two for drizzle, three for rain and four for
        // heavy rain.
        return { shaded(Element::cloud), rain(2) };
    case WeatherCondition::rain:
        return { shaded(Element::cloud), rain(3) };
    case WeatherCondition::heavyRain:
        return { shaded(Element::cloud), rain(4) };
    case WeatherCondition::thunderstorm:
        return { shaded(Element::cloud), [s, look](QPainter& painter) { bolt(painter, s, look); } };
    case WeatherCondition::snow:
    case WeatherCondition::sleet:
        return { shaded(Element::cloud), [s, look](QPainter& painter) { snowflakes(painter, s, look); } };
    case WeatherCondition::windy:
        return { [s, look](QPainter& painter) { windBars(painter, s, look); } };
    case WeatherCondition::unknown:
        return { [s, look](QPainter& painter) { questionBadge(painter, s, look); } };
    }
    // Reached just for a value outside the enumeration; an empty list draws nothing in either
    // style.
    return {};
}

// In one colour, each element keeps this much of a side clear around it in those under it.
constexpr qreal kFlatGap = 0.05;

} // namespace

void paint(QPainter& painter, const QRectF& square, WeatherCondition condition, const WeatherConditionIconStyle& style,
    bool isDaylight)
{
    const qreal s = square.width();
    // Written as a negation so that a side that is not a number is turned away along with zero and
    // negative ones.
    if (!(s > 0))
        return;
    // The appearance is read anew at each call, so a switch shows the next time the icon is
    // painted.
    const Look look { .flat = style.flat, .appearance = currentAppearance(), .day = isDaylight };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.center());
    const auto elements = elementsOf(condition, s, look);
    if (look.flat) {
        // The square with a margin, and what reaches below it.
        const qreal margin = 0.1 * s;
        // The layer cuts off what lies outside this area, so it must take in the bolt. For a storm
        // of side 100 it runs from -60 to 87, while the tip is at 77.
        const QRectF area(-s / 2 - margin, -s / 2 - margin, s + 2 * margin, s * (1 + overhang(condition)) + 2 * margin);
        KnockoutLayers::paint(painter, area, kFlatGap * s, elements);
    } else {
        // The coloured elements simply cover one another in order; their gradients and shadows set
        // them apart without a gap.
        for (const auto& element : elements)
            element(painter);
    }
    painter.restore();
}

qreal overhang(WeatherCondition condition)
{
    return condition == WeatherCondition::thunderstorm ? kBoltReach : 0;
}

QRectF fittedSquare(WeatherCondition condition, const QRectF& box)
{
    const qreal reach = overhang(condition);
    // The height has to hold the square and its overhang. In a box of 28 by 28 a storm's side is
    // 28 / 1.27, about 22, and its bolt ends at the box's bottom; other conditions keep the full
    // 28.
    const qreal side = std::min(box.width(), box.height() / (1 + reach));
    return { box.center().x() - side / 2, box.center().y() - side * (1 + reach) / 2, side, side };
}

namespace {

// The solid ink of the one-colour drawing around the centre of its square, in sides. Measured on
// a large drawing, once per drawing: the shapes are fractions of the side, so the extent holds at
// any size.
QRectF inkExtent(WeatherCondition condition, bool isDaylight)
{
    static std::map<std::pair<WeatherCondition, bool>, QRectF> measured;
    const auto known = measured.find({ condition, isDaylight });
    if (known != measured.end())
        return known->second;
    constexpr int kSide = 200;
    // A quarter of a side around the square is wider than the tenth that a flat `paint` may use,
    // so no ink is lost at the canvas edge.
    constexpr int kMargin = kSide / 4;
    QImage canvas(
        kSide + 2 * kMargin, int(kSide * (1 + overhang(condition))) + 2 * kMargin, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        paint(painter, QRectF(kMargin, kMargin, kSide, kSide), condition, WeatherConditionIconStyle::flatIn(Qt::black),
            isDaylight);
    }
    QRect ink;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x)
            if (qAlpha(line[x]) > 128)
                ink |= QRect(x, y, 1, 1);
    }
    // Turns pixels into sides measured from the square's centre, which is at 150. The disc of a
    // clear sky starts at pixel 80 and is 140 wide, which gives -0.35 and 0.70.
    const qreal centre = kMargin + kSide / 2.0;
    // A drawing without ink counts as filling its square, so `inkFittedSquare` does not divide by
    // zero.
    const QRectF extent = ink.isEmpty() ? QRectF(-0.5, -0.5, 1, 1)
                                        : QRectF((ink.left() - centre) / kSide, (ink.top() - centre) / kSide,
                                            qreal(ink.width()) / kSide, qreal(ink.height()) / kSide);
    measured.emplace(std::pair { condition, isDaylight }, extent);
    return extent;
}

} // namespace

QRectF inkFittedSquare(WeatherCondition condition, bool isDaylight, const QRectF& box)
{
    const QRectF extent = inkExtent(condition, isDaylight);
    // Sizes the ink, not the square, to the box, so the square may be larger than the box. Ink of
    // 0.70 sides in a box of 14 gives a side of 20.
    const qreal side = std::min(box.width() / extent.width(), box.height() / extent.height());
    // Ink that lies off the square's centre moves the square the opposite way, so that the ink
    // ends up centred in the box.
    const QPointF centre = box.center() - extent.center() * side;
    return { centre.x() - side / 2, centre.y() - side / 2, side, side };
}

namespace {

QImage transparentImage(qreal width, qreal height, qreal pixelRatio)
{
    // Rounded up so that a fraction of a pixel is not cut off, and at least one pixel, since an
    // image of size zero cannot be painted on.
    QImage result(std::max(1, int(std::ceil(width * pixelRatio))), std::max(1, int(std::ceil(height * pixelRatio))),
        QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(pixelRatio);
    result.fill(Qt::transparent);
    return result;
}

} // namespace

QImage image(
    WeatherCondition condition, qreal side, const WeatherConditionIconStyle& style, bool isDaylight, qreal pixelRatio)
{
    QImage result = transparentImage(side, side, pixelRatio);
    QPainter painter(&result);
    // The result is always a square of `side`, so a storm is drawn smaller to fit its bolt inside.
    paint(painter, fittedSquare(condition, QRectF(0, 0, side, side)), condition, style, isDaylight);
    return result;
}

QImage reachingImage(
    WeatherCondition condition, qreal side, const WeatherConditionIconStyle& style, bool isDaylight, qreal pixelRatio)
{
    // The square keeps its full size and the image grows downwards instead. For side 28 at ratio 2
    // a storm is 56 by 72 pixels, as 71.12 is rounded up; other conditions are 56 by 56.
    QImage result = transparentImage(side, side * (1 + overhang(condition)), pixelRatio);
    QPainter painter(&result);
    paint(painter, QRectF(0, 0, side, side), condition, style, isDaylight);
    return result;
}

Sky currentSky(const std::optional<ConsensusForecast>& consensus, Date now)
{
    Sky sky;
    if (!consensus)
        return sky;
    // A forecast without current conditions leaves the default condition, but daylight is still
    // worked out below from its location.
    if (consensus->current)
        sky.condition = consensus->current->condition;
    sky.isDaylight = SolarCycle::isDaylight(now, consensus->location.latitude, consensus->location.longitude);
    return sky;
}

int shadowsBlurred()
{
    // Counts blurs since the program started, not cached images: a shadow made again after the
    // cache was cleared counts again.
    return g_blurred;
}

} // namespace tallyvane::WeatherConditionIcon
