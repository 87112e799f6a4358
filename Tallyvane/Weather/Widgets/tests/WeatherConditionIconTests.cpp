#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"
#include "Tallyvane/Weather/Widgets/tests/support/BoltPixels.h"

namespace tallyvane {
namespace {

namespace Icon = WeatherConditionIcon;

const QColor kTint(20, 40, 200);

QImage flat(WeatherCondition condition, bool day, qreal side = 32)
{
    return Icon::image(condition, side, WeatherConditionIconStyle::flatIn(kTint), day, 1);
}

QImage rich(WeatherCondition condition, bool day, qreal side = 32)
{
    return Icon::image(condition, side, WeatherConditionIconStyle::rich(), day, 1);
}

int opaquePixels(const QImage& image, QRect area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += qAlpha(image.pixel(x, y)) > 32 ? 1 : 0;
    return count;
}

// The largest difference of a channel between two images of one size; the blurred shadows land a
// little differently at another place.
int largestDifference(const QImage& first, const QImage& second)
{
    int largest = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QRgb a = first.pixel(x, y);
            const QRgb b = second.pixel(x, y);
            for (const int difference :
                { qAlpha(a) - qAlpha(b), qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b) })
                largest = std::max(largest, std::abs(difference));
        }
    return largest;
}

TEST(WeatherConditionIcon, FlatStyleDrawsEveryConditionInTheOneColourOnly)
{
    for (const auto condition : kAllWeatherConditions) {
        for (const bool day : { true, false }) {
            const auto image = flat(condition, day).convertToFormat(QImage::Format_ARGB32);
            int drawn = 0;
            int foreign = 0;
            // Opaque pixels are the tint, give or take the rounding of overlapping edges.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (const QRgb pixel = image.pixel(x, y); qAlpha(pixel) == 255) {
                        ++drawn;
                        foreign += std::abs(qRed(pixel) - kTint.red()) > 1
                            || std::abs(qGreen(pixel) - kTint.green()) > 1 || std::abs(qBlue(pixel) - kTint.blue()) > 1;
                    }
            EXPECT_GT(drawn, 20) << rawValue(condition);
            EXPECT_EQ(foreign, 0) << rawValue(condition) << " day " << day;
        }
    }
}

TEST(WeatherConditionIcon, RichStyleHasGradientsAndShadows)
{
    const auto image = rich(WeatherCondition::partlyCloudy, true, 64).convertToFormat(QImage::Format_ARGB32);
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 50u);
}

TEST(WeatherConditionIcon, DayAndNightChangeOnlyTheSky)
{
    EXPECT_EQ(rich(WeatherCondition::mostlyClear, true), rich(WeatherCondition::clear, true));
    EXPECT_EQ(flat(WeatherCondition::mostlyClear, true), flat(WeatherCondition::clear, true));
    // At night a small cloud sits at the lower right of the moon.
    const auto night = flat(WeatherCondition::mostlyClear, false, 40);
    const auto moon = flat(WeatherCondition::clear, false, 40);
    EXPECT_GT(opaquePixels(night, QRect(28, 28, 12, 12)), opaquePixels(moon, QRect(28, 28, 12, 12)) + 10);
    EXPECT_NE(rich(WeatherCondition::clear, true), rich(WeatherCondition::clear, false));
    EXPECT_NE(rich(WeatherCondition::partlyCloudy, true), rich(WeatherCondition::partlyCloudy, false));

    for (const auto condition : { WeatherCondition::cloudy, WeatherCondition::fog, WeatherCondition::drizzle,
             WeatherCondition::rain, WeatherCondition::heavyRain, WeatherCondition::thunderstorm,
             WeatherCondition::snow, WeatherCondition::sleet, WeatherCondition::windy, WeatherCondition::unknown })
        EXPECT_EQ(rich(condition, true), rich(condition, false)) << rawValue(condition);
    EXPECT_EQ(rich(WeatherCondition::sleet, true), rich(WeatherCondition::snow, true));
    EXPECT_NE(flat(WeatherCondition::rain, true), flat(WeatherCondition::heavyRain, true));
    EXPECT_NE(flat(WeatherCondition::drizzle, true), flat(WeatherCondition::rain, true));
}

TEST(WeatherConditionIcon, TheBoltReachesBelowTheSquareUnclipped)
{
    const qreal side = 40;
    QImage canvas(80, 120, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        Icon::paint(painter, QRectF(20, 20, side, side), WeatherCondition::thunderstorm,
            WeatherConditionIconStyle::flatIn(kTint), true);
    }
    // The bolt's lowest point is 1.27 s below the square's top: 0.27 s past its bottom.
    EXPECT_GT(opaquePixels(canvas, QRect(30, 61, 20, int(0.27 * side) - 3)), 10);
    EXPECT_EQ(opaquePixels(canvas, QRect(0, 20 + int(1.27 * side) + 2, 80, 10)), 0);
}

TEST(WeatherConditionIcon, AnImageHoldsTheWholeDrawing)
{
    // Drawn unclipped on a larger canvas into the square fitted to a box, nothing lies outside the
    // box, and the image is exactly that box: the bolt keeps its tip.
    const qreal side = 40;
    const QRect box(40, 40, int(side), int(side));
    for (const auto condition : kAllWeatherConditions) {
        for (const auto& style : { WeatherConditionIconStyle::flatIn(kTint), WeatherConditionIconStyle::rich() }) {
            QImage canvas(160, 160, QImage::Format_ARGB32_Premultiplied);
            canvas.fill(Qt::transparent);
            {
                QPainter painter(&canvas);
                Icon::paint(painter, Icon::fittedSquare(condition, box), condition, style, true);
            }
            const int inside = opaquePixels(canvas, box);
            EXPECT_GT(inside, 20) << rawValue(condition);
            EXPECT_EQ(opaquePixels(canvas, canvas.rect()), inside) << rawValue(condition) << " reaches out of its box";
            EXPECT_LE(largestDifference(Icon::image(condition, side, style, true, 1), canvas.copy(box)), 8)
                << rawValue(condition);
        }
    }
    // Only the storm gives up room for its bolt.
    EXPECT_EQ(Icon::fittedSquare(WeatherCondition::rain, QRectF(0, 0, 40, 40)), QRectF(0, 0, 40, 40));
    EXPECT_LT(Icon::fittedSquare(WeatherCondition::thunderstorm, QRectF(0, 0, 40, 40)).width(), 32);
}

// Where the host lets it, the storm keeps its size and its bolt reaches 0.27 sides below the
// square, whole; every other condition stays inside its square.
TEST(WeatherConditionIcon, AReachingIconKeepsItsSizeAndItsBolt)
{
    const qreal side = 40;
    for (const auto condition : kAllWeatherConditions) {
        const QImage reaching = Icon::reachingImage(condition, side, WeatherConditionIconStyle::rich(), true, 2);
        const qreal below = Icon::overhang(condition);
        EXPECT_EQ(reaching.height(), int(std::ceil(side * (1 + below) * 2))) << rawValue(condition);
        QImage canvas(int(side * 2), reaching.height(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            painter.scale(2, 2);
            Icon::paint(painter, QRectF(0, 0, side, side), condition, WeatherConditionIconStyle::rich(), true);
        }
        EXPECT_LE(largestDifference(reaching, canvas), 8) << rawValue(condition) << " drawn at its own size";
        const QRect underSquare(0, int(side * 2), canvas.width(), canvas.height() - int(side * 2));
        EXPECT_EQ(opaquePixels(reaching, underSquare) > 0, below > 0) << rawValue(condition);
    }
    EXPECT_DOUBLE_EQ(Icon::overhang(WeatherCondition::thunderstorm), 0.27);
    // The bolt's tip is in the image: its last rows hold ink.
    const QImage storm
        = Icon::reachingImage(WeatherCondition::thunderstorm, side, WeatherConditionIconStyle::rich(), true, 2);
    EXPECT_GT(opaquePixels(storm, QRect(0, storm.height() - 6, storm.width(), 6)), 0);
}

// A shown icon is named by its condition unless it only decorates; labels that show the same
// condition share one drawing, and another condition on one of them leaves the other as it was.
TEST(WeatherConditionIcon, AShownIconIsNamedByItsCondition)
{
    ConditionIconLabel label(28);
    label.set(WeatherCondition::thunderstorm, true, 2);
    EXPECT_EQ(label.accessibleName(), QStringLiteral("Thunderstorm"));
    // Its square and the bolt's 0.27 of a side below it, in whole pixels.
    EXPECT_EQ(label.pixmap().deviceIndependentSize(), QSizeF(28, 36));
    ConditionIconLabel twin(28);
    twin.set(WeatherCondition::thunderstorm, true, 2);
    EXPECT_EQ(twin.pixmap().toImage(), label.pixmap().toImage());
    label.set(WeatherCondition::heavyRain, true, 2);
    EXPECT_EQ(label.accessibleName(), QStringLiteral("Heavy Rain"));
    EXPECT_NE(twin.pixmap().toImage(), label.pixmap().toImage());
    EXPECT_EQ(twin.accessibleName(), QStringLiteral("Thunderstorm"));
    ConditionIconLabel decoration(28);
    decoration.leaveUnnamed();
    decoration.set(WeatherCondition::heavyRain, true, 2);
    EXPECT_TRUE(decoration.accessibleName().isEmpty());
}

// Both ways a host gives a storm room: a row lets the icon reach over the space under the row, and
// a stack starts what follows under the bolt. Either way the bolt keeps its tip, in light and dark.
TEST(WeatherConditionIcon, AHostedStormKeepsItsBoltBelowItsSquare)
{
    constexpr double kRatio = 2;
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const ChartPixels::AppearanceScope scope(appearance);
        for (const bool stacked : { false, true }) {
            QWidget host;
            auto* column = new QVBoxLayout(&host);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            QHBoxLayout* row = nullptr;
            auto* icon = new ConditionIconLabel(30, &host);
            auto* text = new QLabel(QStringLiteral("21°"), &host);
            text->setFixedHeight(34);
            if (stacked) {
                icon->holdReach();
                column->addWidget(icon, 0, Qt::AlignHCenter);
                column->addWidget(text);
            } else {
                row = new QHBoxLayout;
                row->setContentsMargins(0, 0, 0, 0);
                row->addItem(new ReachingIconItem(icon, Qt::AlignVCenter));
                row->addWidget(text);
                column->addLayout(row);
                column->addSpacing(icon->reach());
            }
            icon->set(WeatherCondition::thunderstorm, true, kRatio);
            host.resize(120, host.sizeHint().height());
            host.show();
            QApplication::processEvents();
            const QImage image = ChartPixels::render(host, kRatio);
            const QRect square = BoltPixels::square(*icon, host, kRatio);
            const auto tip = BoltPixels::tip(image, square);
            const std::string name
                = std::string(stacked ? "stacked" : "row") + " " + (appearance == Appearance::light ? "light" : "dark");
            ChartPixels::keep(image, "hosted storm " + name);
            EXPECT_GE(tip.below, int(0.25 * square.height())) << name;
            EXPECT_GE(tip.width, 1) << name;
            EXPECT_LE(tip.width, 2) << name;
            if (stacked) // what follows starts under the bolt
                EXPECT_GE(text->y(), icon->y() + 30 + int(std::ceil(30 * 0.27)));
            else // the row keeps the square's height
                EXPECT_EQ(row->geometry().height(), 34);
        }
    }
}

// A view drawn into a picture of twice its screen's ratio (the preview export) shows its icons as
// the drawing at that ratio, not as the screen's pixels enlarged into two-pixel steps; the label
// is drawn again when it is next painted on the screen.
TEST(WeatherConditionIcon, ALabelDrawsItsIconAtTheRatioItIsPaintedOn)
{
    constexpr int kSide = 30;
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const ChartPixels::AppearanceScope scope(appearance);
        for (const auto condition : { WeatherCondition::cloudy, WeatherCondition::thunderstorm }) {
            const std::string name
                = std::string(rawValue(condition)) + (appearance == Appearance::dark ? " dark" : " light");
            QWidget host;
            auto* icon = new ConditionIconLabel(kSide, &host);
            icon->holdReach();
            icon->move(5, 5);
            icon->resize(icon->sizeHint());
            host.resize(kSide + 10, icon->height() + 10);
            icon->set(condition, true, 1); // as a screen of ratio 1 shows it
            for (const double ratio : { 2.0, 1.0 }) {
                const QImage drawn = ChartPixels::render(host, ratio);
                ChartPixels::keep(drawn, "label icon " + name + " x" + std::to_string(int(ratio)));
                QImage vector(drawn.size(), QImage::Format_ARGB32);
                vector.setDevicePixelRatio(ratio);
                vector.fill(QApplication::palette().color(QPalette::Window));
                {
                    QPainter painter(&vector);
                    painter.drawImage(QPointF(5, 5),
                        Icon::reachingImage(condition, kSide, WeatherConditionIconStyle::rich(), true, ratio));
                }
                EXPECT_LE(largestDifference(drawn, vector), 8) << name << " at " << ratio;
                EXPECT_EQ(icon->pixmap().devicePixelRatio(), ratio) << name;
            }
        }
    }
}

// An icon set while the desktop was light draws in the dark appearance's colours once it turns
// dark, as one set in the dark appearance does, and back: the same condition is drawn again.
TEST(WeatherConditionIcon, ALabelFollowsASwitchOfAppearance)
{
    constexpr int kSide = 30;
    for (const auto& [made, shown] :
        { std::pair { Appearance::light, Appearance::dark }, std::pair { Appearance::dark, Appearance::light } }) {
        const std::string name = shown == Appearance::dark ? "to dark" : "to light";
        std::optional<ChartPixels::AppearanceScope> before(std::in_place, made);
        QWidget host;
        auto* icon = new ConditionIconLabel(kSide, &host);
        icon->move(5, 5);
        icon->resize(icon->sizeHint());
        host.resize(kSide + 10, kSide + 10);
        icon->set(WeatherCondition::partlyCloudy, true, 1);
        ChartPixels::render(host, 1);
        before.reset();
        const ChartPixels::AppearanceScope after(shown);
        QApplication::processEvents();
        icon->set(WeatherCondition::partlyCloudy, true, 1); // a redraw of the same condition
        const QImage drawn = ChartPixels::render(host, 1);
        ChartPixels::keep(drawn, "label icon switched " + name);
        QImage fresh(drawn.size(), QImage::Format_ARGB32);
        fresh.setDevicePixelRatio(1);
        fresh.fill(QApplication::palette().color(QPalette::Window));
        {
            QPainter painter(&fresh);
            painter.drawImage(QPointF(5, 5),
                Icon::reachingImage(WeatherCondition::partlyCloudy, kSide, WeatherConditionIconStyle::rich(), true, 1));
        }
        EXPECT_LE(largestDifference(drawn, fresh), 8) << name;
    }
}

TEST(WeatherConditionIcon, ShadowsAreBlurredOncePerElementSizeAndPalette)
{
    const int before = Icon::shadowsBlurred();
    rich(WeatherCondition::partlyCloudy, true, 48);
    EXPECT_EQ(Icon::shadowsBlurred(), before + 2); // the sun and the cloud
    rich(WeatherCondition::partlyCloudy, true, 48);
    rich(WeatherCondition::cloudy, true, 48);
    rich(WeatherCondition::clear, true, 48);
    EXPECT_EQ(Icon::shadowsBlurred(), before + 2);
    rich(WeatherCondition::clear, false, 48); // the moon's shadow has its own colour
    rich(WeatherCondition::cloudy, true, 49);
    EXPECT_EQ(Icon::shadowsBlurred(), before + 4);
    flat(WeatherCondition::partlyCloudy, true, 50); // flat icons have no shadow
    EXPECT_EQ(Icon::shadowsBlurred(), before + 4);
}

} // namespace
} // namespace tallyvane
