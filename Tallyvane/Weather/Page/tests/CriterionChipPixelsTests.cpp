// A chosen criterion chip, drawn at 2x light and dark: its label and checkmark read on its fill.
#include <gtest/gtest.h>

#include <algorithm>

#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "Tallyvane/Weather/Page/CriterionChip.h"

namespace tallyvane {
namespace {

using namespace ChartPixels;

TEST(CriterionChipPixels, TheChosenChipsLabelAndMarkReadOnItsFillAt2x)
{
    for (const Appearance appearance : { Appearance::light, Appearance::dark }) {
        const AppearanceScope scope(appearance);
        const char* look = appearance == Appearance::light ? "light" : "dark";
        CriterionChip chip;
        chip.setText(QStringLiteral("Rain"));
        const int plainWidth = chip.sizeHint().width();
        chip.setChecked(true);
        // The checkmark and its gap to the label widen the chosen chip.
        const int markAndGap = chip.sizeHint().width() - plainWidth;
        chip.resize(chip.sizeHint());
        const QImage drawn = render(chip, 2);
        keepPixelShot(drawn, QStringLiteral("criterion-chip-%1").arg(look));
        // Inside the capsule's round ends only the fill, the mark and the label show.
        const int end = drawn.height() / 2;
        QImage inside = drawn.copy(end, 0, drawn.width() - 2 * end, drawn.height());
        const QColor fill = commonestColour(inside);
        EXPECT_GE(strongestInkContrast(inside, fill), 4.5) << look;
        // The mark, between the left padding and the label, in the label's colour.
        const QImage mark = drawn.copy(2 * 10, 0, 2 * markAndGap, drawn.height());
        EXPECT_GE(strongestInkContrast(mark, fill), 4.5) << look;
    }
}

// A chosen chip's label and checkmark are white, as on the accent capsule of every look, light and
// dark, at 1x and 2x.
TEST(CriterionChipPixels, TheChosenChipsLabelIsWhite)
{
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name());
        const AppearanceScope scope(look.appearance);
        CriterionChip chip;
        chip.setText(QStringLiteral("Light wind"));
        chip.setChecked(true);
        chip.resize(chip.sizeHint());
        const QImage drawn = render(chip, look.ratio);
        keepPixelShot(drawn, QStringLiteral("criterion-chip-white-%1").arg(QString::fromStdString(look.name())));
        const int end = drawn.height() / 2;
        const QImage inside = drawn.copy(end, 0, drawn.width() - 2 * end, drawn.height());
        const QColor fill = commonestColour(inside);
        const QColor ink = strongestInk(drawn, QRect(end, 0, drawn.width() - 2 * end, drawn.height()), fill);
        ASSERT_TRUE(ink.isValid());
        EXPECT_GE(std::min({ ink.red(), ink.green(), ink.blue() }), 245)
            << "label drawn in " << ink.name().toStdString() << " on " << fill.name().toStdString();
    }
}

} // namespace
} // namespace tallyvane
