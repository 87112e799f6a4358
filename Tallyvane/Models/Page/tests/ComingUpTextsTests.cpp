/*
 * Checks the wording of upcoming resets and the list of rows that shows them. The text tests count
 * from kCycleStart, a Monday at midnight, so the expected weekdays and dates follow from the
 * offsets. The drawing tests show the list without putting it on the screen, once for each look in
 * ChartPixels::kLooks, and measure the rendered pixels. Positions from the layout are in points
 * and are multiplied by the look's ratio before they are compared with the image.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"

#include "Tallyvane/Models/Page/ComingUpTexts.h"
#include "Tallyvane/Models/Page/ModelComingUp.h"
#include "Tallyvane/Models/Page/tests/ModelPageTestSupport.h"

namespace tallyvane {
namespace {

using namespace pagetest;

// Minutes are rounded down but never below 1: 3,599 seconds read 59 min and 30 seconds read 1 min.
// Hours and minutes run up to the last minute before a day, so 11,100 seconds are 3 h 5 min. From
// 86,400 seconds on the text is in days with one decimal, and 129,600 give 1.5.
TEST(ComingUpTexts, Countdown)
{
    const Date now = dateFromUnixSeconds(kCycleStart);
    for (const auto& [seconds, text] : std::vector<std::pair<double, std::string>> { { 3599, "in 59 min" },
             { 30, "in 1 min" }, { 3600, "in 1 h 0 min" }, { 86'340, "in 23 h 59 min" }, { 11'100, "in 3 h 5 min" },
             { 86'400, "in 1.0 days" }, { 129'600, "in 1.5 days" } })
        EXPECT_EQ(ComingUpTexts::countdown(now + Seconds(seconds), now), text) << seconds;
}

// The offset of 14.5 hours is 2:30 PM on each of the days. The same day reads "Today", three days
// on reads the weekday, and eight days on, where a weekday would be ambiguous, reads the date.
TEST(ComingUpTexts, ResetTimeNamesTodayTheWeekdayOrTheDate)
{
    const Date now = hoursAfter(kCycleStart, 9); // Monday 09:00
    const auto format = usFormat();
    EXPECT_EQ(ComingUpTexts::resetTime(hoursAfter(kCycleStart, 14.5), now, now, format), "Today 2:30 PM");
    EXPECT_EQ(ComingUpTexts::resetTime(hoursAfter(kCycleStart, 3 * 24 + 14.5), now, now, format), "Thu 2:30 PM");
    EXPECT_EQ(ComingUpTexts::resetTime(hoursAfter(kCycleStart, 8 * 24 + 14.5), now, now, format), "Dec 15 2:30 PM");
}

TEST(ModelComingUp, RowsWithDividersBetweenThemOrThePlaceholder)
{
    const Date now = dateFromUnixSeconds(kCycleStart);
    const auto labels = [](QWidget* list) {
        std::vector<std::string> texts;
        for (const auto* label : list->findChildren<QLabel*>())
            texts.push_back(label->text().toStdString());
        return texts;
    };
    // The list is built without a parent, so the test owns it and has to delete it.
    std::unique_ptr<QWidget> empty(ModelComingUp::build({}, now, usFormat()));
    EXPECT_EQ(labels(empty.get()), std::vector<std::string> { "No upcoming resets" });

    const std::vector<ModelResetEvent> events {
        { ModelKind::codex(), "Codex 5-hour window resets", "22%", now + Seconds(1800) },
        { ModelKind::claude(), "Claude weekly resets", "31% → 40–45%", now + Seconds(3 * 86'400) },
        { ModelKind::gemini(), "Gemini weekly resets", "12% (last)", now + Seconds(9 * 86'400) },
    };
    std::unique_ptr<QWidget> list(ModelComingUp::build(events, now, usFormat()));
    // Three rows have two gaps, so there is no divider above the first or below the last.
    EXPECT_EQ(list->findChildren<QWidget*>(QStringLiteral("comingUpDivider")).size(), 2);
    const auto texts = labels(list.get());
    // The times follow from midnight on Monday, Dec 7: 1,800 seconds later is 12:30 AM today,
    // three days later is Thursday and nine days later is Dec 16. Each text must occur exactly
    // once, so a repeated label fails too.
    for (const std::string expected : { "Codex 5-hour window resets", "31% → 40–45%", "Today 12:30 AM", "in 30 min",
             "Thu 12:00 AM", "in 3.0 days", "Dec 16 12:00 AM" })
        EXPECT_EQ(std::ranges::count(texts, expected), 1) << expected;
}

// Each row's mark is a drawn circle 8 points across in the provider's colour, 5 points below the
// row's top padding, level with the title's first line; light and dark, 1x and 2x.
TEST(ModelComingUp, EachRowIsMarkedWithTheProvidersCircle)
{
    const Date now = dateFromUnixSeconds(kCycleStart);
    const std::vector<ModelResetEvent> events {
        { ModelKind::codex(), "Codex 5-hour window resets", "22%", now + Seconds(1800) },
        { ModelKind::claude(), "Claude weekly resets", "31%", now + Seconds(3 * 86'400) },
    };
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        // Declared before the list and so destroyed after it, which keeps the appearance in force
        // for as long as the widgets exist.
        const ChartPixels::AppearanceScope scope(look.appearance);
        std::unique_ptr<QWidget> list(ModelComingUp::build(events, now, usFormat()));
        list->resize(420, list->sizeHint().height());
        // The widget goes through a real show, with its layout and polish, but no window appears.
        // Handling the pending events then settles the geometry that is measured below.
        list->setAttribute(Qt::WA_DontShowOnScreen);
        list->show();
        QApplication::processEvents();
        const auto rows = list->findChildren<QWidget*>(QStringLiteral("comingUpRow"));
        ASSERT_EQ(rows.size(), 2);
        const QColor window = ChartPixels::background(look.appearance);
        for (std::size_t i = 0; i < events.size(); ++i) {
            QWidget& row = *rows[qsizetype(i)];
            QLabel* title = nullptr;
            // The title is found by its text, so the test does not rely on the order of the labels
            // in the row.
            for (auto* label : row.findChildren<QLabel*>())
                if (label->text().toStdString() == events[i].title)
                    title = label;
            ASSERT_NE(title, nullptr);
            for (const auto* label : row.findChildren<QLabel*>())
                EXPECT_NE(label->text(), QStringLiteral("●")) << "a glyph";
            const QImage image = ChartPixels::render(row, look.ratio);
            ChartPixels::keep(image, "coming-up-row " + std::to_string(i) + " " + look.name());
            // Everything drawn left of the title is the mark.
            const int left = int(title->mapTo(&row, QPoint()).x() * look.ratio);
            const QRect mark = ChartPixels::inkBounds(image, QRect(0, 0, left, image.height()), window, 40);
            EXPECT_EQ(mark.size(), QSize(8, 8) * int(look.ratio));
            // The padding of 8 and the offset of 5 put the top at pixel 13 at 1x and 26 at 2x.
            EXPECT_EQ(mark.top(), int((8 + 5) * look.ratio)) << "the row's padding, then 5 points";
            const QColor color = MeterChartStyle::providerColor(events[i].kind.rawValue).resolve(look.appearance);
            const QColor centre = image.pixelColor(mark.center());
            EXPECT_NEAR(centre.red(), color.red(), 3);
            EXPECT_NEAR(centre.green(), color.green(), 3);
            EXPECT_NEAR(centre.blue(), color.blue(), 3);
            // A circle leaves the corners of its bounding box bare, whereas a square mark of the
            // same size and colour would fill them.
            EXPECT_FALSE(ChartPixels::inked(image, mark.topLeft(), window, 40)) << "round";
            EXPECT_FALSE(ChartPixels::inked(image, mark.bottomRight(), window, 40)) << "round";
            // Level with the title's first line.
            const QRect titleBox(title->mapTo(&row, QPoint()), title->size());
            const double lineMiddle = (titleBox.top() + title->fontMetrics().height() / 2.0) * look.ratio;
            // QRect::bottom() is the last row inside the rectangle, hence the 1: a mark over rows
            // 13 to 20 has its middle at 17. It may lie up to 2.5 points off the middle of the
            // line.
            EXPECT_NEAR((mark.top() + mark.bottom() + 1) / 2.0, lineMiddle, 2.5 * look.ratio);
        }
    }
}

// In the side column of a narrow window a title or detail too long for its column wraps onto
// further lines: its whole text lies within its label and no glyph is cut at the column's edge.
TEST(ModelComingUp, ALongTitleWrapsInANarrowColumnRatherThanBeingCut)
{
    const Date now = dateFromUnixSeconds(kCycleStart);
    const std::vector<ModelResetEvent> events {
        { ModelKind::claude(), "Claude 5-hour window resets", "9% (last) \u2192 40\u201345% expected by the time it resets",
            now + Seconds(1800) },
    };
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        std::unique_ptr<QWidget> list(ModelComingUp::build(events, now, usFormat()));
        // As the page sizes its side column: a fixed width, and the height wanted at that width.
        list->setFixedWidth(300);
        // heightForWidth() gives -1 for a widget whose height does not depend on its width; the
        // max then falls back to the size hint.
        list->resize(300, std::max(list->sizeHint().height(), list->heightForWidth(300)));
        list->setAttribute(Qt::WA_DontShowOnScreen);
        list->show();
        QApplication::processEvents();
        auto* row = list->findChild<QWidget*>(QStringLiteral("comingUpRow"));
        ASSERT_NE(row, nullptr);
        const QImage image = ChartPixels::render(*row, look.ratio);
        ChartPixels::keep(image, "coming-up-narrow-row " + look.name());
        const QColor window = ChartPixels::background(look.appearance);
        // Counts the labels that were measured. Without the check after the loop, a row that
        // lacked the title or the detail would pass with nothing tested.
        int checked = 0;
        for (const auto* label : row->findChildren<QLabel*>()) {
            const std::string text = label->text().toStdString();
            if (text != events[0].title && text != events[0].detail)
                continue;
            ++checked;
            const QRect inside = label->contentsRect();
            const int flags = Qt::AlignLeft | Qt::AlignTop | (label->wordWrap() ? Qt::TextWordWrap : 0);
            // The text is measured with the label's own wrapping. The result grows beyond the
            // given rectangle when the text does not fit, so the containment check below finds
            // both a line too wide and too many lines.
            const QRect needed = label->fontMetrics().boundingRect(inside, flags, label->text());
            EXPECT_TRUE(inside.contains(needed)) << text << ": needs " << needed.width() << " x " << needed.height()
                                                 << ", has " << inside.width() << " x " << inside.height();
            const QRect box(label->mapTo(row, QPoint()) * look.ratio, label->size() * look.ratio);
            const QRect ink = ChartPixels::inkBounds(image, box, window, 40);
            // Strictly less, so at least the last pixel column of the label must be free of ink; a
            // glyph cut at the edge would reach it.
            EXPECT_LT(ink.right(), box.right()) << text << ": ink up to the column's edge";
        }
        EXPECT_EQ(checked, 2);
    }
}

} // namespace
} // namespace tallyvane
