// What the overview's cards draw, measured in their pixels in light and dark at 1x and 2x: the size
// of an hour's rain chance, and where the coming-up events stand and where they are cut.
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Overview/Page/ComingUpCard.h"
#include "Tallyvane/Overview/Page/ComingUpRow.h"
#include "Tallyvane/Overview/Page/NextHoursStrip.h"
#include "Tallyvane/TestSupport/ChannelDistance.h"

namespace tallyvane {
namespace {

using ChartPixels::kLooks;

QRect deviceRect(const QWidget& widget, const QWidget& root, double ratio)
{
    const QPoint origin = widget.mapTo(&root, QPoint(0, 0));
    return { int(origin.x() * ratio), int(origin.y() * ratio), int(widget.width() * ratio),
        int(widget.height() * ratio) };
}

TEST(NextHoursStripPixels, TheRainChanceIsDrawnInTheSubheadlineSize)
{
    NextHoursStripContent content;
    for (const char* time : { "Now", "3 PM", "4 PM" })
        content.columns.push_back({ time, WeatherCondition::rain, true, "7\u00b0", "100%", "" });
    for (const auto& look : kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        const QColor ground = ChartPixels::background(look.appearance);
        // The text's ink as a label of `style` alone draws it.
        const auto inkOf = [&](TextStyle style) {
            QLabel label(QStringLiteral("100%"));
            TextStyles::apply(label, style);
            TextStyles::applyColor(label, MeterChartStyle::blue());
            label.adjustSize();
            const QImage image = ChartPixels::render(label, look.ratio);
            return ChartPixels::inkBounds(image, image.rect(), ground).size();
        };
        const QSize subheadline = inkOf(TextStyle::subheadline);
        const QSize callout = inkOf(TextStyle::callout);
        ASSERT_GE(callout.width() - subheadline.width(), 3) << "the two sizes draw alike here";

        NextHoursStrip strip(content);
        strip.resize(300, strip.sizeHint().height());
        strip.show();
        QApplication::processEvents();
        const QImage image = ChartPixels::render(strip, look.ratio);
        ChartPixels::keep(image, "hour strip " + look.name());
        int rains = 0;
        for (const auto* label : strip.findChildren<QLabel*>()) {
            if (label->text() != QStringLiteral("100%"))
                continue;
            const QSize drawn = ChartPixels::inkBounds(image, deviceRect(*label, strip, look.ratio), ground).size();
            // Within a column of the subheadline's ink (a centred label may start between pixels).
            EXPECT_LE(std::abs(drawn.width() - subheadline.width()), 1)
                << drawn.width() << " wide; subheadline " << subheadline.width() << ", callout " << callout.width();
            ++rains;
        }
        EXPECT_EQ(rains, 3);
    }
}

struct ComingUpPixels : ::testing::Test {
    ComingUpPixels()
        : brief(BriefingSources {}, dateFromUnixSeconds(1'780'000'000))
    {
        brief.events.clear();
        brief.events.emplace_back("3:41 PM", brief.now, true, "Claude 5-hour window resets", "");
        brief.events.emplace_back("4:47 PM", brief.now, true, "Sunset", "");
        brief.events.emplace_back("6:00 PM", brief.now, true, "Codex resets", "62% used");
    }

    // The card `width` points wide, shown and settled (each event's share follows the row's width).
    std::unique_ptr<ComingUpCard> shownCard(int width)
    {
        auto card = std::make_unique<ComingUpCard>(brief);
        card->resize(width, card->sizeHint().height());
        card->show();
        for (int turn = 0; turn < 5; ++turn)
            QApplication::processEvents();
        return card;
    }

    OverviewBriefing brief;
};

// The runs of ink along the card's middle band, as [left, right] device columns, apart by more than
// `gap` bare columns: with a gap wider than a word space, the heading and each event.
std::vector<std::pair<int, int>> inkRuns(const QImage& image, QColor ground, int gap)
{
    std::vector<std::pair<int, int>> runs;
    int bare = gap + 1;
    for (int x = 0; x < image.width(); ++x) {
        bool inked = false;
        for (int y = image.height() / 4; y < image.height() * 3 / 4 && !inked; ++y)
            inked = channelDistance(image.pixelColor(x, y), ground) > 40;
        if (!inked) {
            ++bare;
            continue;
        }
        if (bare > gap)
            runs.emplace_back(x, x);
        runs.back().second = x;
        bare = 0;
    }
    return runs;
}

// On a wide row every event takes its own width, the next one 20 points on, and the room left
// stays empty at the end. Each event is one whole text: its title in the primary colour, its
// detail in the secondary.
TEST_F(ComingUpPixels, EventsStandTwentyPointsApartAtTheirOwnWidth)
{
    for (const auto& look : kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        const auto shown = shownCard(1100);
        ComingUpCard& card = *shown;
        const QImage image = ChartPixels::render(card, look.ratio);
        ChartPixels::keep(image, "coming up wide " + look.name());
        // The card's own fill is the ground its text is drawn on.
        const QColor fill = image.pixelColor(image.width() - int(30 * look.ratio), image.height() / 2);
        const auto runs = inkRuns(image, fill, int(12 * look.ratio));
        ASSERT_EQ(runs.size(), 4U) << "the heading and three events";
        for (std::size_t index = 2; index < runs.size(); ++index) {
            const double gap = (runs[index].first - runs[index - 1].second - 1) / look.ratio;
            EXPECT_GE(gap, 19) << "before event " << index;
            EXPECT_LE(gap, 26) << "before event " << index;
        }
        EXPECT_LT(runs.back().second / look.ratio, card.width() * 0.7) << "the spare room is shared out";

        // The text colour at full strength for the title, at the secondary tone's 55 % for the detail.
        const QColor text = QApplication::palette().color(QPalette::WindowText);
        ASSERT_EQ(card.lines().size(), 3U);
        for (const auto* line : card.lines()) {
            EXPECT_EQ(line->shownText(), line->title() + line->detail()) << "nothing is cut on a wide row";
            const QRect area = deviceRect(*line, card, look.ratio);
            const int titleEnd = area.left() + int(line->fontMetrics().horizontalAdvance(line->title()) * look.ratio);
            const QColor title = ChartPixels::strongestInk(
                image, QRect(QPoint(area.left(), area.top()), QPoint(titleEnd - 1, area.bottom())), fill);
            const QColor detail
                = ChartPixels::strongestInk(image, QRect(QPoint(titleEnd + 1, area.top()), area.bottomRight()), fill);
            EXPECT_GT(ChartPixels::opacityOver(title, fill, text), 0.8) << line->title().toStdString();
            EXPECT_NEAR(ChartPixels::opacityOver(detail, fill, text), 0.55, 0.15) << line->detail().toStdString();
        }
    }
}

// On a row too narrow for them all the longer events are cut with "…" at their end while the
// shortest, with room for it, stays whole; each text stays inside its own place: none runs into the
// next one or past the card.
TEST_F(ComingUpPixels, EventsThatDoNotFitAreCutWithAnEllipsis)
{
    for (const auto& look : kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        ComingUpCard card(brief);
        ASSERT_EQ(card.lines().size(), 3U);
        // Room for three times the shortest event ("Sunset · 4:47 PM") beside the heading.
        const ComingUpRow& sunset = *card.lines()[1];
        const QLabel& heading = *card.findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        card.resize(32 + heading.sizeHint().width() + 20 + 3 * sunset.sizeHint().width() + 2 * 20 + 6,
            card.sizeHint().height());
        card.show();
        for (int turn = 0; turn < 5; ++turn)
            QApplication::processEvents();
        EXPECT_EQ(sunset.shownText(), sunset.title() + sunset.detail()) << "the shortest event is cut";
        const QImage image = ChartPixels::render(card, look.ratio);
        ChartPixels::keep(image, "coming up narrow " + look.name());
        const QColor fill = image.pixelColor(image.width() - int(8 * look.ratio), image.height() / 2);
        int cut = 0;
        int rightmost = 0;
        for (const auto* line : card.lines()) {
            const QString shown = line->shownText();
            if (shown != line->title() + line->detail()) {
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                ++cut;
            }
            const QRect area = deviceRect(*line, card, look.ratio);
            const QRect ink
                = ChartPixels::inkBounds(image, area.adjusted(-int(10 * look.ratio), 0, int(10 * look.ratio), 0), fill);
            ASSERT_FALSE(ink.isEmpty()) << line->title().toStdString() << " is not drawn at all";
            EXPECT_GE(ink.left(), area.left());
            EXPECT_LE(ink.right(), area.right());
            EXPECT_GT(ink.left(), rightmost) << "runs into the event before";
            rightmost = ink.right();
        }
        EXPECT_GE(cut, 1);
        EXPECT_LE(rightmost, int((card.width() - 16) * look.ratio));
    }
}

} // namespace
} // namespace tallyvane
