/*
 * Checks the resize grip in three layers: the strokes it draws, the tracker that turns pointer
 * positions into size deltas, and the widget that joins both. The tracker measures from the press
 * point and reports only what is new since its last report, so a drag's deltas sum to its whole
 * translation.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <vector>

#include "Tallyvane/Kit/BandwidthDashboardResizeHandle.h"
#include "Tallyvane/Kit/ResizeGripMark.h"

namespace tallyvane {
namespace {

TEST(ResizeGripMark, TwoStrokesFourPointsClearOfTheCorner)
{
    const auto strokes = ResizeGripMark::strokes(QRectF(0, 0, 20, 20));
    // Both strokes end 4 points short of the right and bottom edges: 20 - 4 = 16.
    EXPECT_EQ(strokes[0], QLineF(6.8, 16, 16, 6.8));
    EXPECT_EQ(strokes[1], QLineF(12, 16, 16, 12));
    const auto moved = ResizeGripMark::strokes(QRectF(10, 30, 20, 20));
    EXPECT_EQ(moved[1], QLineF(22, 46, 26, 42));
}

TEST(ResizeDragTracker, DeltasAddUpToTheTranslationAndRestartEachDrag)
{
    ResizeDragTracker tracker;
    EXPECT_FALSE(tracker.move({ 5, 5 })); // no press, no drag
    tracker.press({ 100, 100 });
    EXPECT_FALSE(tracker.move({ 100.5, 100.5 })); // under 1 point: no drag yet
    EXPECT_EQ(tracker.move({ 110, 100 }), QSizeF(10, 0));
    // The pointer is (25, 5) from the press; less the (10, 0) already reported, (15, 5) is left.
    EXPECT_EQ(tracker.move({ 125, 105 }), QSizeF(15, 5));
    EXPECT_EQ(tracker.move({ 130, 110 }), QSizeF(5, 5));
    EXPECT_EQ(tracker.move({ 120, 104 }), QSizeF(-10, -6)); // back towards the start
    tracker.release();
    EXPECT_EQ(tracker.lastTranslation(), QSizeF(0, 0));
    tracker.press({ 0, 0 });
    EXPECT_EQ(tracker.move({ 3, 4 }), QSizeF(3, 4)); // its own translation, not a difference from before
}

TEST(BandwidthDashboardResizeHandle, PressAnywhereInTheSquareDragsAndReports)
{
    std::vector<QSizeF> reports;
    BandwidthDashboardResizeHandle handle([&](QSizeF delta) { reports.push_back(delta); });
    handle.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&handle));
    EXPECT_EQ(handle.size(), QSize(20, 20));
    EXPECT_TRUE(handle.hasMouseTracking());
    EXPECT_EQ(handle.toolTip(), "Drag to resize");
    // A corner between the strokes, far from both.
    QTest::mousePress(&handle, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(&handle, QPoint(12, 2));
    QTest::mouseMove(&handle, QPoint(17, 9));
    QTest::mouseRelease(&handle, Qt::LeftButton, {}, QPoint(17, 9));
    // The second move is (15, 7) from the press, less the (10, 0) reported before.
    EXPECT_EQ(reports, (std::vector<QSizeF> { QSizeF(10, 0), QSizeF(5, 7) }));
}

} // namespace
} // namespace tallyvane
