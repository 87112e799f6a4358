// The bandwidth pages' marks as drawn, light and dark, at 1x and 2x: the dashes that tell upload from
// download and failures from responses, and the tint that tells an app's kind.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Tallyvane/Bandwidth/Page/AppDetailView.h"
#include "Tallyvane/Bandwidth/Page/InternetContent.h"
#include "Tallyvane/Bandwidth/Page/TrafficContent.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"

namespace tallyvane {
namespace {

using namespace ChartPixels;

const Date kStart = dateFromUnixSeconds(1'765'600'000);

// A chart rendered in one look, with the mapping from data to the image's device pixels.
struct Drawn {
    Drawn(const ChartContent& content, const Look& shown)
        : look(shown)
        , image(renderChart(
              content, QSize(560, 220), shown,
              [&](ChartView& chart) {
                  xRange = chart.xRange();
                  yRange = chart.yRange();
              },
              &plot))
        , paper(background(shown.appearance))
    {
    }
    double logicalX(double x) const
    {
        return plot.left() + (x - xRange.first) / (xRange.second - xRange.first) * plot.width();
    }
    int y(double value) const
    {
        return int(std::lround(
            (plot.bottom() - (value - yRange.first) / (yRange.second - yRange.first) * plot.height()) * look.ratio));
    }
    // The device column holding a one-point rule at logical `at`.
    int rulePixel(double logical) const { return int(std::lround(logical - 0.5) * look.ratio); }

    Look look;
    QRectF plot;
    std::pair<double, double> xRange;
    std::pair<double, double> yRange;
    QImage image;
    QColor paper;
};

// The dashes' share of a row from `from` to `to`, each pixel counted by how far its ink reaches from
// the gaps' to the dashes' full ink: a dash end that covers half a pixel counts half, where a
// threshold counts it whole or not at all as the dash's phase shifts by a fraction of a pixel.
double dashShare(const QImage& image, int row, int from, int to, QColor paper)
{
    std::vector<int> ink;
    for (int x = from; x < to; ++x) {
        const QColor c = image.pixelColor(x, row);
        ink.push_back(std::max({ std::abs(c.red() - paper.red()), std::abs(c.green() - paper.green()),
            std::abs(c.blue() - paper.blue()) }));
    }
    // The gaps' and the dashes' plateaus, clear of a grid line crossing the row.
    std::vector<int> sorted = ink;
    std::sort(sorted.begin(), sorted.end());
    const int gap = sorted[sorted.size() / 10];
    const int full = sorted[sorted.size() * 9 / 10];
    double covered = 0;
    for (int value : ink)
        covered += std::clamp(double(value - gap) / double(std::max(1, full - gap)), 0.0, 1.0);
    return covered / double(ink.size());
}

// The rate chart of steady readings, 3 MB/s down and 1 MB/s up, every `step` seconds for `span`
// seconds, on an axis from 0 to 4 MB/s.
ChartContent steadyRates(int span, int step)
{
    std::vector<TrafficContent::BandwidthPlotPoint> points;
    for (int s = 0; s <= span; s += step)
        points.push_back({ { kStart + Seconds(s), 3e6, 1e6, 0, 0 }, 0 });
    ChartContent content
        = TrafficContent::rateChart(points, {}, kStart, kStart + Seconds(span), std::nullopt, PageClock {});
    content.yDomain = std::pair(0.0, 4.0);
    return content;
}

// Steady readings: the upload line is dashed 4 on, 3 off, the download line solid; also over an hour
// of readings every second, more than the chart has pixel columns.
TEST(BandwidthPagePixels, UploadLineDashesFourOnThreeOff)
{
    for (const auto& [span, step] : { std::pair(600, 10), std::pair(3600, 1) }) {
        const ChartContent content = steadyRates(span, step);
        for (const Look& look : kLooks) {
            const Drawn drawn(content, look);
            keep(drawn.image, "traffic-rate " + std::to_string(span) + " s " + look.name());
            const int from = int((drawn.plot.left() + 20) * look.ratio);
            const int to = int((drawn.plot.right() - 20) * look.ratio);
            // The period, from the runs of at least half the line's full ink, tells the pattern apart from
            // Qt's own dashes (4 on, 2 off) to a fraction of a pixel; how it splits into on and off comes
            // from the ink along the line, as a dash's ends fall between pixels.
            const int row = inkiestRow(drawn.image, drawn.y(1), from, to, drawn.paper, 48, int(2 * look.ratio));
            const QColor full = strongestInk(drawn.image, QRect(from, row, to - from, 1), drawn.paper);
            const int half
                = std::max({ std::abs(full.red() - drawn.paper.red()), std::abs(full.green() - drawn.paper.green()),
                      std::abs(full.blue() - drawn.paper.blue()) })
                / 2;
            const auto upload = innerDashLengths(runsAlongRow(drawn.image, row, from, to, drawn.paper, half));
            ASSERT_GE(upload.size(), 20u) << look.name() << " over " << span << " s";
            const std::size_t pairs = upload.size() / 2;
            const double period
                = std::accumulate(upload.begin(), upload.begin() + long(2 * pairs), 0.0) / double(pairs);
            EXPECT_NEAR(period, 7 * look.ratio, 0.3 * look.ratio) << look.name() << " period";
            const double share = dashShare(drawn.image, row, from, to, drawn.paper);
            EXPECT_NEAR(share * period, 4 * look.ratio, 0.6) << look.name() << " on";
            EXPECT_NEAR((1 - share) * period, 3 * look.ratio, 0.6) << look.name() << " off";
            const int downloadRow = inkiestRow(drawn.image, drawn.y(3), from, to, drawn.paper, 48, int(2 * look.ratio));
            EXPECT_TRUE(innerDashLengths(runsAlongRow(drawn.image, downloadRow, from, to, drawn.paper, half)).empty())
                << look.name();
        }
    }
}

// The inspected time is a one-point rule in the secondary text colour of the look: dark grey on a
// light page, light grey on a dark one.
TEST(BandwidthPagePixels, InspectionRuleIsInTheSecondaryColour)
{
    std::vector<TrafficContent::BandwidthPlotPoint> points;
    for (int s = 0; s <= 600; s += 10)
        points.push_back({ { kStart + Seconds(s), 3e6, 1e6, 0, 0 }, 0 });
    const Date inspected = kStart + Seconds(305);
    ChartContent content
        = TrafficContent::rateChart(points, {}, kStart, kStart + Seconds(600), inspected, PageClock {});
    content.yDomain = std::pair(0.0, 8.0);
    for (const Look& look : kLooks) {
        const Drawn drawn(content, look);
        keep(drawn.image, "traffic-inspection " + look.name());
        QColor secondary;
        {
            const AppearanceScope scope(look.appearance);
            secondary = TextStyles::color(Tone::secondary);
        }
        const double alpha = secondary.alphaF();
        const auto over = [&](int paint, int paper) { return int(std::lround(paint * alpha + paper * (1 - alpha))); };
        const QColor expected(over(secondary.red(), drawn.paper.red()), over(secondary.green(), drawn.paper.green()),
            over(secondary.blue(), drawn.paper.blue()));
        // Above the lines (they sit at 3 and 1 of 8) and between grid lines (6 and 8): the rule alone.
        const int column = drawn.rulePixel(drawn.logicalX(unixSeconds(inspected)));
        const QColor seen = meanColor(drawn.image, QRect(column, drawn.y(7.7), 1, drawn.y(6.3) - drawn.y(7.7)));
        EXPECT_NEAR(seen.red(), expected.red(), 3) << look.name();
        EXPECT_NEAR(seen.green(), expected.green(), 3) << look.name();
        EXPECT_NEAR(seen.blue(), expected.blue(), 3) << look.name();
        EXPECT_FALSE(inked(drawn.image, QPoint(column + int(2 * look.ratio), drawn.y(7)), drawn.paper, 12))
            << look.name() << ": one point wide";
    }
}

// The volume chart's marks reach the tallest bar: the top grid line is drawn at or above the top of
// a 9.02 MB bar, which no round mark below it (8 MB) may be; also for a small tallest bar.
TEST(BandwidthPagePixels, VolumeGridReachesTheTallestBar)
{
    for (const double tallest : { 9.02e6, 7'310.0 }) {
        const std::vector<TrafficBucket> buckets { { kStart, 3'600, tallest / 4, 2e3, 3'600 },
            { kStart + Seconds(3'600), 3'600, tallest, 1e3, 3'600 },
            { kStart + Seconds(7'200), 3'600, tallest / 2, 3e3, 3'600 } };
        const ChartContent content = TrafficContent::directionBars(buckets, PageClock {});
        const ChartPoint& bar = content.series.at(0).points.at(1);
        for (const Look& look : kLooks) {
            const std::string what = look.name() + ", tallest " + std::to_string(tallest) + " B";
            const auto [gridTop, barTop] = barAgainstGrid(
                content, QSize(560, 220), look, (bar.x + bar.x1) / 2, "volume-grid " + std::to_string(int(tallest)));
            ASSERT_GE(gridTop, 0) << what;
            ASSERT_GE(barTop, 0) << what;
            EXPECT_LE(gridTop, barTop) << what << ": the top grid line lies below the bar's top";
        }
    }
}

// A failed check between two responses: an orange rule across the plot, 3 on and 3 off, at 70 %.
TEST(BandwidthPagePixels, FailedCheckIsAFaintDashedOrangeRule)
{
    const std::vector<InternetCheck> checks { { kStart, 40, true }, { kStart + Seconds(300), 900, false },
        { kStart + Seconds(600), 60, true } };
    const ChartContent content = InternetContent::chart(checks, PageClock {});
    for (const Look& look : kLooks) {
        const Drawn drawn(content, look);
        keep(drawn.image, "internet-checks " + look.name());
        const int column = drawn.rulePixel(drawn.logicalX(unixSeconds(kStart + Seconds(300))));
        const int top = int(drawn.plot.top() * look.ratio);
        const int bottom = int(drawn.plot.bottom() * look.ratio);
        const auto dashes = innerDashLengths(runsAlongColumn(drawn.image, column, top, bottom, drawn.paper, 24));
        ASSERT_GE(dashes.size(), 10u) << look.name();
        for (std::size_t i = 0; i < dashes.size(); ++i)
            EXPECT_EQ(dashes[i], 3 * look.ratio) << look.name() << " run " << i;
        const QColor orange = MeterChartStyle::orange().resolve(look.appearance);
        const QColor seen = strongestInk(drawn.image, QRect(column, top, 1, bottom - top), drawn.paper);
        EXPECT_NEAR(opacityOver(seen, drawn.paper, orange), 0.7, 0.05) << look.name();
    }
}

// A successful check is a point of symbol size 12: twelve square points of blue, at any ratio.
TEST(BandwidthPagePixels, ResponsePointsCoverTwelveSquarePoints)
{
    const std::vector<InternetCheck> checks { { kStart, 40, true }, { kStart + Seconds(300), 80, true },
        { kStart + Seconds(600), 60, true } };
    const ChartContent content = InternetContent::chart(checks, PageClock {});
    for (const Look& look : kLooks) {
        const Drawn drawn(content, look);
        keep(drawn.image, "internet-points " + look.name());
        const QColor blue = MeterChartStyle::blue().resolve(look.appearance);
        const QPoint centre(int(drawn.logicalX(unixSeconds(kStart + Seconds(300))) * look.ratio), drawn.y(80));
        const int reach = int(8 * look.ratio);
        const double area = coveredArea(
            drawn.image, QRect(centre - QPoint(reach, reach), QSize(2 * reach, 2 * reach)), drawn.paper, blue);
        EXPECT_NEAR(area / (look.ratio * look.ratio), 12, 1.5) << look.name();
    }
}

// The detail window's header symbol in the colour of the process's kind, heard as words (not the
// symbol's name), each kind its own.
TEST(BandwidthPagePixels, DetailHeaderSymbolIsTintedAndNamedByKind)
{
    QStringList heard;
    const std::pair<AppIdentity::Confidence, const NamedColor*> kinds[] {
        { AppIdentity::Confidence::knownSystemService, &MeterChartStyle::blue() },
        { AppIdentity::Confidence::resolvedApp, &MeterChartStyle::green() },
        { AppIdentity::Confidence::unknown, &MeterChartStyle::orange() },
    };
    for (const Look& look : kLooks) {
        const AppearanceScope scope(look.appearance);
        for (const auto& [confidence, color] : kinds) {
            AppIdentity identity;
            identity.confidence = confidence;
            identity.app.displayName = "Maps";
            AppDetailView view(identity, {}, {});
            view.resize(460, 520);
            view.layout()->activate();
            const QImage image = render(view, look.ratio);
            const auto labels = view.findChildren<QLabel*>();
            const auto icon = std::find_if(labels.begin(), labels.end(),
                [](const QLabel* label) { return !label->pixmap().isNull() && label->width() == 24; });
            ASSERT_NE(icon, labels.end()) << look.name();
            const QString name = (*icon)->accessibleName();
            EXPECT_FALSE(name.isEmpty() || name.contains(QLatin1Char('.'))) << name.toStdString();
            if (!heard.contains(name))
                heard << name;
            const QRect area((*icon)->mapTo(&view, QPoint(0, 0)) * look.ratio, (*icon)->size() * look.ratio);
            const QColor seen = strongestInk(image, area, background(look.appearance));
            ASSERT_TRUE(seen.isValid()) << look.name() << " no symbol drawn";
            const QColor expected = color->resolve(look.appearance);
            EXPECT_NEAR(seen.red(), expected.red(), 16) << look.name() << " " << color->name();
            EXPECT_NEAR(seen.green(), expected.green(), 16) << look.name() << " " << color->name();
            EXPECT_NEAR(seen.blue(), expected.blue(), 16) << look.name() << " " << color->name();
        }
    }
    EXPECT_EQ(heard.size(), std::size(kinds)) << heard.join(QStringLiteral(" | ")).toStdString();
}

// The detail window's two buttons show their symbols without an icon theme (our own drawings),
// in the text colour, so they read on a dark window too.
TEST(BandwidthPagePixels, DetailButtonsCarryTheirSymbolsWithoutAnIconTheme)
{
    const QString formerTheme = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("tallyvane-no-such-theme"));
    for (const Look& look : kLooks) {
        const AppearanceScope scope(look.appearance);
        AppIdentity identity;
        identity.confidence = AppIdentity::Confidence::unknown;
        identity.app.displayName = "Maps";
        identity.bundlePath = "/usr/share/applications/org.gnome.Maps.desktop";
        AppDetailView view(identity, {}, {});
        view.resize(460, 520);
        view.layout()->activate();
        keep(render(view, look.ratio), "detail-buttons " + look.name());
        const QColor paper = background(look.appearance);
        for (QPushButton* button : { view.searchButton(), view.revealButton() }) {
            ASSERT_NE(button, nullptr);
            const QString which = button->text();
            ASSERT_FALSE(button->icon().isNull()) << which.toStdString();
            const QImage drawn = button->icon().pixmap(button->iconSize(), look.ratio).toImage();
            int inked = 0;
            int contrasting = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor pixel = drawn.pixelColor(x, y);
                    if (pixel.alpha() < 200)
                        continue;
                    ++inked;
                    contrasting += std::abs(pixel.lightness() - paper.lightness()) > 100;
                }
            EXPECT_GT(inked, 10 * look.ratio * look.ratio) << which.toStdString() << " " << look.name();
            EXPECT_EQ(contrasting, inked) << which.toStdString() << " " << look.name();
        }
    }
    QIcon::setThemeName(formerTheme);
}

// In a narrow window a figure shrinks to three quarters of its size before it is cut, and a long
// path takes two lines at most, the second cut with "…".
TEST(BandwidthPagePixels, NarrowDetailShrinksFiguresAndKeepsValuesToTwoLines)
{
    for (const Look& look : kLooks) {
        const AppearanceScope scope(look.appearance);
        AppIdentity identity;
        identity.confidence = AppIdentity::Confidence::resolvedApp;
        identity.app.displayName = "Maps";
        identity.app.downloadBps = 123'456'789;
        identity.bundlePath = "/home/someone/.local/share/flatpak/exports/share/applications/"
                              "org.example.AVeryLongApplicationIdentifierThatNeverEnds.WithMoreParts."
                              "AndEvenMoreParts.AndYetMoreOfThem.desktop";
        const double base = TextStyles::font(TextStyle::caption).pointSizeF();
        for (const int width : { 236, 200, 150 }) {
            AppDetailView view(identity, {}, {});
            view.resize(width, 520);
            view.show();
            QApplication::processEvents();
            const QImage image = render(view, look.ratio);
            keep(image, "detail-narrow-" + std::to_string(width) + " " + look.name());
            auto* down = view.findChild<QLabel*>(QStringLiteral("Down"));
            ASSERT_NE(down, nullptr);
            const double size = down->font().pointSizeF();
            EXPECT_GE(size, base * 0.75 - 0.01) << width << " " << look.name();
            EXPECT_LE(down->fontMetrics().horizontalAdvance(down->text()), down->contentsRect().width());
            // Cut only once it has shrunk all the way.
            if (down->text().endsWith(QStringLiteral("…")))
                EXPECT_NEAR(size, base * 0.75, 0.01) << width << " " << look.name();
            else
                EXPECT_EQ(down->text().toStdString(), "123 MB/s");

            auto* path = view.findChild<QLabel*>(QStringLiteral("Path"));
            ASSERT_NE(path, nullptr);
            EXPECT_EQ(path->text().count(QLatin1Char('\n')), 1) << path->text().toStdString();
            EXPECT_TRUE(path->text().endsWith(QStringLiteral("…"))) << path->text().toStdString();
            const QRect area(path->mapTo(&view, QPoint(0, 0)) * look.ratio, path->size() * look.ratio);
            const QRect ink = inkBounds(image, area, background(look.appearance));
            // Two lines of ink stand under two and a half line spacings; a third would add a
            // whole line spacing.
            EXPECT_LE(ink.height(), path->fontMetrics().lineSpacing() * 5 / 2 * look.ratio) << look.name();
            EXPECT_LE(ink.right(), area.right()) << look.name();
        }
    }
}

} // namespace
} // namespace tallyvane
