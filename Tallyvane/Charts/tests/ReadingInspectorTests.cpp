/*
 * Checks the rule that turns a wanted time into an index among the readings, and the inspector
 * widget built around such a choice. The first tests call ReadingSelection directly with lists of
 * times. The later ones feed ReadingTimeInspector through setContent and look at its buttons, its
 * slider, the slider's accessible text and its handling of the wheel. A choice made in the widget
 * comes out through the setOnSelect callback, and the test hands it back as the selection in the
 * next setContent.
 */
#include <QAccessible>
#include <QApplication>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "Tallyvane/Charts/ReadingTimeInspector.h"

namespace tallyvane {
namespace {

// The fixed base is 22:13:20 UTC on 14 November 2023. Tests below rely on its year and on its 20
// seconds past the minute.
Date at(double seconds)
{
    return dateFromUnixSeconds(1'700'000'000 + seconds);
}

TEST(ReadingSelection, SelectedIndex)
{
    const std::vector<Date> times { at(0), at(60), at(120), at(180) };
    struct Case {
        std::vector<Date> times;
        std::optional<Date> selection;
        bool defaultToLatest;
        std::size_t expected;
    };
    // A selection snaps to the nearest time whatever the default is: 95 is 35 from 60 but 25 from
    // 120, so index 2. Times beyond either end take that end. An empty list also gives 0, so
    // callers can't take the index as proof that a reading exists.
    const std::vector<Case> cases {
        { times, std::nullopt, true, 3 },
        { times, std::nullopt, false, 0 },
        { {}, std::nullopt, true, 0 },
        { { at(0) }, at(500), true, 0 },
        { times, at(30), true, 0 }, // halfway: the earlier time
        { times, at(120), true, 2 },
        { times, at(-1000), false, 0 },
        { times, at(1000), false, 3 },
        { times, at(95), false, 2 },
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ReadingSelection::selectedIndex(cases[i].times, cases[i].selection, cases[i].defaultToLatest),
            cases[i].expected)
            << "case " << i;
}

TEST(ReadingSelection, ChoosingRoundsAndClamps)
{
    const std::vector<Date> times { at(0), at(60), at(120) };
    // With no times there is nothing to clamp to, so the result is empty.
    EXPECT_FALSE(ReadingSelection::choose({}, 1));
    EXPECT_EQ(ReadingSelection::choose(times, 0.5), at(60)); // halves away from zero
    EXPECT_EQ(ReadingSelection::choose(times, 1.4), at(60));
    EXPECT_EQ(ReadingSelection::choose(times, -3), at(0));
    EXPECT_EQ(ReadingSelection::choose(times, 9), at(120));
}

TEST(ReadingTimeInspector, ButtonsFollowTheSelectionAndWriteThroughTheCallback)
{
    ReadingTimeInspector inspector;
    std::optional<Date> written;
    inspector.setOnSelect([&](Date date) { written = date; });

    // A single reading leaves nothing to choose between, so the inspector hides itself.
    inspector.setContent({ at(0) }, std::nullopt, "CPU", true);
    EXPECT_TRUE(inspector.isHidden());

    const std::vector<Date> times { at(0), at(60), at(120) };
    inspector.setContent(times, std::nullopt, "CPU", true);
    EXPECT_FALSE(inspector.isHidden());
    EXPECT_TRUE(inspector.previousButton()->isEnabled());
    EXPECT_FALSE(inspector.nextButton()->isEnabled());
    inspector.setContent(times, std::nullopt, "CPU", false);
    EXPECT_FALSE(inspector.previousButton()->isEnabled());
    EXPECT_TRUE(inspector.nextButton()->isEnabled());

    inspector.setContent(times, at(60), "CPU", false);
    inspector.nextButton()->click();
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, at(120));
    // The selection is now the last time, index 2, so there is no next one.
    inspector.setContent(times, written, "CPU", false);
    EXPECT_FALSE(inspector.nextButton()->isEnabled());
    EXPECT_EQ(inspector.slider()->value(), 2);
    EXPECT_EQ(inspector.slider()->accessibleName(), "CPU");
    // QSlider signals only a changed value; the move from 2 to 0 is what reaches the callback.
    inspector.slider()->setValue(0);
    EXPECT_EQ(*written, at(0));
}

// A screen reader hears the selected time as the slider's value (the abbreviated date with its year
// and the time with seconds), not the index; the value interface still moves it by index.
TEST(ReadingTimeInspector, TheSliderReadsTheSelectedTimeAsItsValue)
{
    ReadingTimeInspector inspector;
    inspector.setContent({ at(0), at(67), at(134) }, at(67), "CPU", false);
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(inspector.slider());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->text(QAccessible::Name), "CPU");
    // Date and hour depend on the local time zone, so only the seconds are captured: 20 from the
    // base plus 67 is 87, which shows as 27.
    const QRegularExpression time(R"(^[A-Z][a-z]{2} \d{1,2}, 2023 at \d{1,2}:\d{2}:(\d{2})( [AP]M)?$)");
    auto match = time.match(slider->text(QAccessible::Value));
    ASSERT_TRUE(match.hasMatch()) << slider->text(QAccessible::Value).toStdString();
    EXPECT_EQ(match.captured(1), "27");

    auto* value = slider->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 1);
    EXPECT_EQ(value->maximumValue().toInt(), 2);
    // The same interface must give the new text: 20 plus 134 is 154, which shows as 34.
    inspector.setContent({ at(0), at(67), at(134) }, at(134), "CPU", false);
    match = time.match(slider->text(QAccessible::Value));
    ASSERT_TRUE(match.hasMatch()) << slider->text(QAccessible::Value).toStdString();
    EXPECT_EQ(match.captured(1), "34");
}

// A wheel over the reading slider of a scrolled page is left to the page (Qt hands an ignored
// wheel to the parent widgets); only a focused slider takes it.
TEST(ReadingTimeInspector, WheelMovesTheSliderOnlyWhileItHasFocus)
{
    QScrollArea page;
    page.resize(300, 120);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* inspector = new ReadingTimeInspector;
    layout->addWidget(inspector);
    // Makes the column far taller than the 120 pixel page, so there is something to scroll.
    layout->addSpacing(2000);
    page.setWidget(column);
    page.setWidgetResizable(true);
    inspector->setContent({ at(0), at(60), at(120), at(180) }, at(60), "CPU", false);
    page.show();
    page.activateWindow();
    // A widget gets keyboard focus only in an active window, and activation arrives through the
    // event loop. The wait ends after 1000 rounds of up to 10 ms, about ten seconds.
    for (int i = 0; i < 1000 && !page.isActiveWindow(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(page.isActiveWindow());

    QSlider* slider = inspector->slider();
    EXPECT_EQ(slider->focusPolicy(), Qt::StrongFocus) << "the wheel itself never focuses it";
    const auto turn = [&] {
        const QPointF at = slider->rect().center();
        // One notch of 120 downwards, which lowers a slider that takes it.
        QWheelEvent wheel(
            at, slider->mapToGlobal(at), {}, { 0, -120 }, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &wheel);
        return wheel.isAccepted();
    };
    ASSERT_FALSE(slider->hasFocus());
    EXPECT_FALSE(turn()) << "passed on to the page";
    EXPECT_EQ(slider->value(), 1) << "the reading stays";
    EXPECT_FALSE(slider->hasFocus());

    slider->setFocus();
    ASSERT_TRUE(slider->hasFocus());
    // The same notch now moves the slider from index 1 to 0.
    EXPECT_TRUE(turn());
    EXPECT_EQ(slider->value(), 0);
}

} // namespace
} // namespace tallyvane
