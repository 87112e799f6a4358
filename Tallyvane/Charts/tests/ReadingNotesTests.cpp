#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Tallyvane/Charts/ReadingNotes.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"

namespace tallyvane {
namespace {

using namespace ChartPixels;

// Notes under a chart read as notes whatever style a page made their text in: once opened, the
// text is drawn at the caption size in the secondary tone, also after the desktop switched between
// light and dark while they were shown.
TEST(ReadingNotes, OpenedTextIsCaptionSizedInTheSecondaryTone)
{
    for (const Look& look : kLooks) {
        const Appearance former = look.appearance == Appearance::light ? Appearance::dark : Appearance::light;
        std::unique_ptr<ReadingNotes> notes;
        {
            const AppearanceScope built(former);
            notes = std::make_unique<ReadingNotes>(TextStyles::styledLabel(
                "Hourly rows come from the sources' own hours.", TextStyle::caption, Tone::primary, nullptr));
            notes->toggle()->click();
        }
        const AppearanceScope shown(look.appearance);
        QApplication::processEvents();
        notes->resize(420, notes->sizeHint().height());
        const auto* text = notes->findChild<QLabel*>();
        ASSERT_TRUE(text && text->isVisibleTo(notes.get())) << look.name();
        EXPECT_EQ(text->font().pointSizeF(), TextStyles::font(TextStyle::caption).pointSizeF()) << look.name();

        const QImage image = render(*notes, look.ratio);
        keep(image, "reading-notes " + look.name());
        const QRect area(text->geometry().topLeft() * look.ratio, text->geometry().size() * look.ratio);
        const QColor paper = background(look.appearance);
        const QColor ink = strongestInk(image, area, paper);
        ASSERT_TRUE(ink.isValid()) << look.name() << " no text drawn";
        const QColor tone = TextStyles::color(Tone::secondary);
        const double alpha = tone.alphaF();
        const int expected = int(paper.lightness() + (tone.lightness() - paper.lightness()) * alpha);
        EXPECT_LE(std::abs(ink.lightness() - expected), 24)
            << look.name() << ": text lightness " << ink.lightness() << " where the secondary tone is " << expected;
    }
}

// Opening the notes turns the title's arrow and nothing else: the title is not drawn as a pressed or
// chosen button, so the whole group keeps the notes' look.
TEST(ReadingNotes, OpeningChangesTheTitleOnlyByItsArrow)
{
    for (const Look& look : kLooks) {
        const AppearanceScope shown(look.appearance);
        ReadingNotes notes(TextStyles::styledLabel("Minute buckets.", TextStyle::caption, Tone::secondary, nullptr));
        notes.resize(420, 80);
        const auto titleShade = [&] {
            QApplication::processEvents();
            const QImage image = render(notes, look.ratio);
            const QRect title = notes.toggle()->geometry();
            return meanColor(image, QRect(title.topLeft() * look.ratio, title.size() * look.ratio)).lightness();
        };
        const int closed = titleShade();
        notes.toggle()->click();
        ASSERT_TRUE(notes.isExpanded()) << look.name();
        const int opened = titleShade();
        EXPECT_LE(std::abs(opened - closed), 3)
            << look.name() << ": the title's shade went from " << closed << " to " << opened << " as the notes opened";
        notes.toggle()->click();
        EXPECT_FALSE(notes.isExpanded()) << look.name();
    }
}

} // namespace
} // namespace tallyvane
