#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Tallyvane/Charts/ChartColumnFill.h"

namespace tallyvane {
namespace {

using ChartColumnFill::Column;

// The rectangles cover every pixel of the columns exactly once and nothing else, whatever the
// columns look like: rising, falling, jumping, empty, or with columns missing in between.
TEST(ChartColumnFill, RectanglesCoverTheColumnsExactlyOnce)
{
    constexpr int kWidth = 300;
    constexpr int kHeight = 400;
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<Column> columns;
        std::vector<std::vector<int>> expected(kWidth, std::vector<int>(kHeight, 0));
        const int jump = 1 + trial % 5 * 40;
        int top = kHeight / 2;
        int bottom = kHeight - 10;
        for (int x = 0; x < kWidth; ++x) {
            if (random() % 17 == 0)
                continue; // a column with no points
            top = std::clamp(top + int(random() % (2 * jump + 1)) - jump, 0, kHeight);
            bottom = random() % 5 == 0 ? std::clamp(bottom + int(random() % 41) - 20, 0, kHeight) : bottom;
            columns.push_back({ x, top, bottom }); // top may lie below bottom: an empty column
            for (int y = top; y < bottom; ++y)
                expected[std::size_t(x)][std::size_t(y)] = 1;
        }
        std::vector<std::vector<int>> covered(kWidth, std::vector<int>(kHeight, 0));
        for (const QRect& rect : ChartColumnFill::rectangles(columns)) {
            ASSERT_FALSE(rect.isEmpty());
            ASSERT_LE(rect.height(), 64);
            ASSERT_GE(rect.left(), 0);
            ASSERT_LT(rect.right(), kWidth);
            ASSERT_GE(rect.top(), 0);
            ASSERT_LT(rect.bottom(), kHeight);
            for (int x = rect.left(); x <= rect.right(); ++x)
                for (int y = rect.top(); y <= rect.bottom(); ++y)
                    ++covered[std::size_t(x)][std::size_t(y)];
        }
        ASSERT_EQ(covered, expected);
    }
}

// Neighbouring columns merge into wide rectangles, not one per column: a step down ends the band
// above it, a step up stacks a new band on the one that goes on.
TEST(ChartColumnFill, NeighbouringColumnsMerge)
{
    const auto stepped = [](int left, int right) {
        std::vector<Column> columns;
        for (int x = 10; x < 1010; ++x)
            columns.push_back({ x, x < 500 ? left : right, 160 });
        return ChartColumnFill::rectangles(columns);
    };
    EXPECT_EQ(stepped(100, 110), (QVector<QRect> { QRect(10, 100, 490, 60), QRect(500, 110, 510, 50) }));
    EXPECT_EQ(stepped(110, 100), (QVector<QRect> { QRect(500, 100, 510, 10), QRect(10, 110, 1000, 50) }));
    // Taller than 64 rows: cut into bands.
    EXPECT_EQ(
        stepped(0, 0), (QVector<QRect> { QRect(10, 0, 1000, 64), QRect(10, 64, 1000, 64), QRect(10, 128, 1000, 32) }));
    EXPECT_TRUE(ChartColumnFill::rectangles({}).isEmpty());
}

} // namespace
} // namespace tallyvane
