// The setup assistant's keys step laid out in its 640 x 600 window (nothing squashed, nothing
// flush against the window's edge), and what happens to a key typed there.
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/Model/tests/ModelTestBench.h"
#include "Tallyvane/Settings/Setup/KeysStep.h"
#include "Tallyvane/Settings/Setup/SetupFlow.h"
#include "Tallyvane/Weather/Widgets/WeatherKeysSettings.h"
#include "Tallyvane/Weather/tests/WeatherStoreHarness.h"

namespace tallyvane {
namespace {

class SetupKeysLayout : public WeatherStoreHarness { };

TEST_F(SetupKeysLayout, TheKeysStepScrollsRatherThanSquashesAndKeepsItsMargins)
{
    keys = std::make_shared<testing::MemoryKeyring>();
    auto& store = build(Place { "Lyon", 45.76, 4.84 });
    // Opened at its step: the steps before it are never made.
    SetupFlow flow({ .model = *model, .weather = &store }, {}, SetupStep::keys);
    flow.setAttribute(Qt::WA_DontShowOnScreen);
    static_cast<QWidget&>(flow).show();
    auto* step = qobject_cast<KeysStep*>(flow.stepView());
    ASSERT_NE(step, nullptr);
    auto* pane = step->findChild<WeatherKeysSettings*>();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pumpUntil([pane] { return pane->savedKnown(); }));
    // The rebuilt rows are shown, then laid out, a turn of the event loop each.
    for (int turn = 0; turn < 5; ++turn) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // Every key row has the room its texts ask for.
    int buttons = 0;
    for (auto* button : pane->findChildren<QPushButton*>()) {
        if (!button->objectName().startsWith(QStringLiteral("testAndSave.")))
            continue;
        ++buttons;
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
        EXPECT_GE(button->height(), button->sizeHint().height()) << button->objectName().toStdString();
    }
    EXPECT_EQ(buttons, 3);
    for (auto* field : pane->findChildren<QLineEdit*>())
        EXPECT_GE(field->height(), field->sizeHint().height()) << field->objectName().toStdString();
    // Sections and their titles keep the step's margin from the window's edge.
    for (auto* box : pane->findChildren<QGroupBox*>())
        EXPECT_GE(box->mapTo(&flow, QPoint(0, 0)).x(), 20) << box->title().toStdString();
    // The page is taller than the window: it scrolls.
    auto* scroll = step->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->widget()->height(), scroll->viewport()->height());

    // The header stays above the scrolling rows, 12 points apart (the place is set: no note), and
    // keeps its place when the rows scroll to their end.
    auto* header = step->findChild<QWidget*>(QStringLiteral("stepHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(scroll->isAncestorOf(header));
    EXPECT_EQ(scroll->geometry().top() - header->geometry().bottom() - 1, 12);
    const QPoint before = header->mapTo(&flow, QPoint(0, 0));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    EXPECT_EQ(header->mapTo(&flow, QPoint(0, 0)), before);
}

// Return in a key field does nothing (the key is untested), and a key typed and not yet saved
// is there again when the user comes back to the step.
TEST_F(SetupKeysLayout, ReturnInAKeyFieldStaysAndBackKeepsTheTypedKey)
{
    keys = std::make_shared<testing::MemoryKeyring>();
    auto& store = build(Place { "Lyon", 45.76, 4.84 });
    SetupFlow flow({ .model = *model, .weather = &store }, {}, SetupStep::keys);
    const auto field = [&flow]() -> QLineEdit* {
        auto* step = qobject_cast<KeysStep*>(flow.stepView());
        auto* pane = step ? step->keys() : nullptr;
        if (!pane || !pumpUntil([pane] { return pane->savedKnown(); }))
            return nullptr;
        return pane->findChild<QLineEdit*>(QStringLiteral("keyField.pirateWeather"));
    };
    auto* typed = field();
    ASSERT_NE(typed, nullptr);
    QTest::keyClicks(typed, QStringLiteral("untested-key-0123456789"));
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(flow.step(), SetupStep::keys) << "Return pressed Continue";
    QTest::keyClick(field(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(flow.step(), SetupStep::keys);

    flow.primaryButton()->click();
    ASSERT_EQ(flow.step(), SetupStep::finish);
    flow.backButton()->click();
    ASSERT_EQ(flow.step(), SetupStep::keys);
    auto* again = field();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), "untested-key-0123456789");
    // Back to the weather step and forward again: still there.
    flow.backButton()->click();
    flow.primaryButton()->click();
    ASSERT_EQ(flow.step(), SetupStep::keys);
    EXPECT_EQ(field()->text(), "untested-key-0123456789");
}

} // namespace
} // namespace tallyvane
