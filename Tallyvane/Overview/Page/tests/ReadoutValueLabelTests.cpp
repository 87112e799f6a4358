/*
 * Checks how a readout's text is fitted to a width: whole at its own size on up to two lines, then
 * in a smaller font, and only then with its end cut to an ellipsis. Some tests call the static fit
 * and measure the returned lines with the returned font; others build a label and compare the
 * height it asks for and the pixels it draws. Fonts and widgets need a QApplication to exist
 * before these tests run.
 */
#include "Tallyvane/Overview/Page/ReadoutValueLabel.h"

#include <vector>

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace tallyvane {
namespace {

QFont valueFont()
{
    // The size is set in points because the tests read pointSizeF back and compare it with 20 or a
    // fraction of it.
    QFont font;
    font.setPointSizeF(20);
    return font;
}

int lineCount(const QString& text, const QFont& font, int width)
{
    return int(ReadoutValueLabel::fit(text, font, width).lines.size());
}

TEST(ReadoutValueLabel, AShortValueKeepsItsSizeOnOneLine)
{
    const auto fitted = ReadoutValueLabel::fit("42%", valueFont(), 300);
    EXPECT_EQ(fitted.lines, QStringList { "42%" });
    EXPECT_DOUBLE_EQ(fitted.font.pointSizeF(), 20);
}

TEST(ReadoutValueLabel, WrapsThenShrinksThenCuts)
{
    const QString text = "Memory pressure is rising quickly now";
    const QFont font = valueFont();
    // Width of the whole text on one line at full size; the sweep below starts just under it, so
    // the first step may already need a second line.
    const double full = QFontMetricsF(font).horizontalAdvance(text);
    // Widths at which two lines are enough, where they are enough only smaller, and where nothing
    // short of cutting is.
    bool sawShrunk = false;
    bool sawCut = false;
    // Steps of 4 pixels are small enough to land in the band between wrapping at full size and
    // cutting.
    for (int width = int(full); width > 20; width -= 4) {
        const auto fitted = ReadoutValueLabel::fit(text, font, width);
        ASSERT_LE(fitted.lines.size(), 2) << width;
        ASSERT_GE(fitted.font.pointSizeF(), 20 * ReadoutValueLabel::kSmallestScale - 1e-9) << width;
        const QFontMetricsF metrics(fitted.font);
        // A wrapped line may keep the space it broke at, so it is trimmed before measuring; half a
        // pixel absorbs rounding.
        for (const auto& line : fitted.lines)
            EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), width + 0.5) << width << " " << line.toStdString();
        const bool cut = fitted.lines.back().endsWith(QChar(0x2026));
        if (fitted.font.pointSizeF() == 20) {
            EXPECT_FALSE(cut) << "cut before shrinking at " << width;
        } else if (!cut) {
            sawShrunk = true;
        }
        // A cut is allowed only at the smallest scale, so shrinking has to be used up first.
        if (cut) {
            sawCut = true;
            EXPECT_DOUBLE_EQ(fitted.font.pointSizeF(), 20 * ReadoutValueLabel::kSmallestScale)
                << "cut before shrinking all the way at " << width;
        }
        if (!cut) {
            // Spaces are removed on both sides because a break may keep or drop one; what remains
            // shows that no letter was lost between the lines.
            EXPECT_EQ(fitted.lines.join(QString()).simplified().remove(' '), QString(text).remove(' ')) << width;
        }
    }
    // Without these two flags the sweep could pass without ever having met a shrunk or a cut text.
    EXPECT_TRUE(sawShrunk) << "no width where a smaller font avoided the cut";
    EXPECT_TRUE(sawCut);
    // The 2 extra pixels make up for the fraction that int() drops, so the text fits on one line.
    EXPECT_EQ(lineCount(text, font, int(full) + 2), 1);
}

// A note keeps its size and never takes a third line: the end of the second is cut instead.
TEST(ReadoutValueLabel, ANoteStaysOnTwoLinesAtItsOwnSize)
{
    const QString note = "Swap grew by 2.1 GB since this morning while three builds ran side by side";
    const QFont font = valueFont();
    const int full = int(QFontMetricsF(font).horizontalAdvance(note)) + 2;
    // Two lines of 60 % hold it whatever the word breaks; a third of it cannot.
    for (const int width : { full, full * 6 / 10, full / 3, 120, 60 }) {
        // With 1.0 as the smallest scale there is no room to shrink, so text that overflows two
        // lines goes straight to the cut.
        const auto fitted = ReadoutValueLabel::fit(note, font, width, 1.0);
        ASSERT_LE(fitted.lines.size(), 2) << width;
        EXPECT_DOUBLE_EQ(fitted.font.pointSizeF(), 20) << width;
        const QFontMetricsF metrics(fitted.font);
        for (const auto& line : fitted.lines)
            EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), width + 0.5) << width << " " << line.toStdString();
        const bool cut = fitted.lines.back().endsWith(QChar(0x2026));
        // If full were 900, the widths would be 900, 540, 300, 120 and 60. Two lines of 540 hold
        // the note, but two of 300 offer only 600, so the last three must be cut.
        EXPECT_EQ(cut, width <= full / 3) << width;
        if (!cut) {
            EXPECT_EQ(fitted.lines.join(QString()).remove(' '), QString(note).remove(' ')) << width;
        }
    }

    ReadoutValueLabel label(note, nullptr, 1.0);
    label.setFont(font);
    // The integer metrics are used here because heightForWidth returns whole pixels.
    const int line = QFontMetrics(font).height();
    EXPECT_EQ(label.heightForWidth(full), line);
    EXPECT_EQ(label.heightForWidth(60), 2 * line) << "a long note at a narrow width still asks for two lines only";
}

TEST(ReadoutValueLabel, AskedHeightFollowsTheLines)
{
    ReadoutValueLabel label("Memory pressure is rising quickly now");
    label.setFont(valueFont());
    // At 2000 the text takes one line; at 120 it needs two, which must be taller together even in
    // a smaller font.
    EXPECT_GT(label.heightForWidth(120), label.heightForWidth(2000));
    EXPECT_GT(label.heightForWidth(1), 0) << "a squeezed cell still reserves a line";
}

// A label that was measured and drawn once, then given a new text or font, asks for the height and
// draws what a label made with them from the start would.
TEST(ReadoutValueLabel, ANewTextOrFontIsFittedAnew)
{
    const QString shortText = "42%";
    const QString longText = "Memory pressure is rising quickly now";
    QFont larger = valueFont();
    larger.setPointSizeF(30);
    struct Case {
        const char* name;
        QString text;
        QFont font;
    };
    const int width = 160;
    // Each case changes one property and sets the other to the value it already had, so a missed
    // update of either shows on its own.
    for (const auto& testCase :
        std::vector<Case> { { "a longer text", longText, valueFont() }, { "a larger font", shortText, larger } }) {
        SCOPED_TRACE(testCase.name);
        ReadoutValueLabel changed(shortText);
        changed.setFont(valueFont());
        const int before = changed.heightForWidth(width);
        changed.resize(width, before);
        // Drawing once before the change makes the label go through a full fit, so a result kept
        // from the old text or font would surface below.
        ASSERT_FALSE(changed.grab().isNull());
        changed.setText(testCase.text);
        changed.setFont(testCase.font);
        ReadoutValueLabel expected(testCase.text);
        expected.setFont(testCase.font);

        // Guards the case itself: if the height did not grow, a stale height would pass the next
        // comparison.
        EXPECT_GT(changed.heightForWidth(width), before);
        EXPECT_EQ(changed.heightForWidth(width), expected.heightForWidth(width));
        expected.resize(width, expected.heightForWidth(width));
        // Images are equal only if their sizes match too, so both labels get the same size before
        // they are grabbed.
        changed.resize(expected.size());
        EXPECT_EQ(changed.grab().toImage(), expected.grab().toImage()) << "drawn as a fresh label";
    }
}

} // namespace
} // namespace tallyvane
