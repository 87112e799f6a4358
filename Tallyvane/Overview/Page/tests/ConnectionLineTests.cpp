/*
 * Tests the line that shows Wi-Fi, router, internet and DNS, from the texts and colours of its
 * hops to its layout and drawing. ConnectionLine::hops turns a network path and a signal strength
 * into four hops, spokenLabel joins them into a sentence, and ConnectionLineView takes the same
 * two inputs. The view's layout is tested through its size hints: the preferred width holds
 * everything in one row, one pixel less moves the title up, and the minimum width makes the hops
 * wrap as well.
 */
#include "Tallyvane/Overview/Page/ConnectionLine.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

namespace tallyvane {
namespace {

using ConnectionLine::Hop;
using ConnectionLine::HopColor;

// An absent time means that the hop gave no answer, an absent gateway that there is no default
// route. The date is fixed, so no result depends on the clock.
NetworkPath timedPath(std::optional<std::string> gateway, std::optional<double> router, std::optional<double> internet,
    std::optional<double> dns)
{
    return { std::move(gateway), router, internet, dns, dateFromUnixSeconds(1'800'000'000) };
}

TEST(ConnectionLine, EachHopReadsWhatThePathSays)
{
    // An absent path and a path without values are different cases: the first reads "checking" in
    // the secondary colour, the second has been checked and reads as failed in red.
    struct Case {
        const char* name;
        std::optional<NetworkPath> path;
        std::optional<double> rssi;
        std::vector<Hop> hops;
    };
    // Times are rounded to whole milliseconds with halves going up: 20.5 reads 21 ms and 2.5 reads
    // 3 ms. A time of 0 is still an answer, so it is green and not "failing". The signals -75 and
    // -75.5 lie on either side of the border between fair and weak. A missing gateway is harmless
    // when the internet was reached and red when nothing was.
    const std::vector<Case> cases {
        { "no path, no signal", std::nullopt, std::nullopt,
            { { "Wi-Fi", "not in use", HopColor::secondary }, { "Router", "checking", HopColor::secondary },
                { "Internet", "checking", HopColor::secondary }, { "DNS", "checking", HopColor::secondary } } },
        { "all timed, a good signal", timedPath("192.168.1.1", 3.2, 14, 20.5), -60,
            { { "Wi-Fi", "good", HopColor::green }, { "Router", "3 ms", HopColor::green },
                { "Internet", "14 ms", HopColor::green }, { "DNS", "21 ms", HopColor::green } } },
        { "no gateway, the internet reached", timedPath(std::nullopt, std::nullopt, 9, 4), -55,
            { { "Wi-Fi", "excellent", HopColor::green }, { "Router", "none on this route", HopColor::secondary },
                { "Internet", "9 ms", HopColor::green }, { "DNS", "4 ms", HopColor::green } } },
        { "checked offline: no default route, nothing reached",
            timedPath(std::nullopt, std::nullopt, std::nullopt, std::nullopt), std::nullopt,
            { { "Wi-Fi", "not in use", HopColor::secondary }, { "Router", "no route", HopColor::red },
                { "Internet", "unreachable", HopColor::red }, { "DNS", "failing", HopColor::red } } },
        { "a router that answers neither port, nothing beyond",
            timedPath("10.0.0.1", std::nullopt, std::nullopt, std::nullopt), -75,
            { { "Wi-Fi", "fair", HopColor::green }, { "Router", "no reply (often normal)", HopColor::secondary },
                { "Internet", "unreachable", HopColor::red }, { "DNS", "failing", HopColor::red } } },
        { "just below fair", timedPath("10.0.0.1", 0.4, 2.5, 0), -75.5,
            { { "Wi-Fi", "weak", HopColor::orange }, { "Router", "0 ms", HopColor::green },
                { "Internet", "3 ms", HopColor::green }, { "DNS", "0 ms", HopColor::green } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto hops = ConnectionLine::hops(testCase.path, testCase.rssi);
        // Has to stop the test on a mismatch, as the loop below indexes both lists by the same
        // count.
        ASSERT_EQ(hops.size(), testCase.hops.size());
        for (std::size_t i = 0; i < hops.size(); ++i) {
            EXPECT_EQ(hops[i].label, testCase.hops[i].label);
            EXPECT_EQ(hops[i].value, testCase.hops[i].value);
            EXPECT_EQ(hops[i].color, testCase.hops[i].color) << hops[i].label;
        }
        // What the line on screen says, drawn and spoken from the same hops.
        const ConnectionLineView view(testCase.path, testCase.rssi);
        // The expected sentence is built from the table's hops, not from the computed ones, so the
        // view is checked independently of the call above.
        EXPECT_EQ(view.accessibleName().toStdString(), ConnectionLine::spokenLabel(testCase.hops));
    }
}

TEST(ConnectionLine, ReadsAsOneSentence)
{
    const auto hops = ConnectionLine::hops(timedPath("192.168.1.1", 3, 14, 21), -60);
    EXPECT_EQ(ConnectionLine::spokenLabel(hops), "Connection: Wi-Fi good, Router 3 ms, Internet 14 ms, DNS 21 ms");
    const ConnectionLineView view(timedPath("192.168.1.1", 3, 14, 21), -60);
    EXPECT_EQ(view.accessibleName().toStdString(), ConnectionLine::spokenLabel(hops));
}

TEST(ConnectionLine, TheTitleMovesAboveTheHopsWhenTheRowDoesNotFit)
{
    const ConnectionLineView view(timedPath("192.168.1.1", 3, 14, 21), -60);
    // The preferred width is the exact limit of the one-row layout: it fits, and one pixel less
    // does not.
    const int wide = view.sizeHint().width();
    EXPECT_TRUE(view.fitsOneRow(wide));
    EXPECT_FALSE(view.fitsOneRow(wide - 1));
    EXPECT_GT(view.heightForWidth(wide - 1), view.heightForWidth(wide));

    // Narrow: the hops are drawn whole on the second row.
    ConnectionLineView narrow(timedPath("192.168.1.1", 3, 14, 21), -60);
    const int width = narrow.minimumSizeHint().width();
    // Without this the narrow line could still fit in one row, and the pixel count below would
    // prove nothing.
    ASSERT_LT(width, wide);
    narrow.resize(width, narrow.heightForWidth(width));
    const QImage image = narrow.grab().toImage();
    // The height of the one-row layout serves as the upper edge of the second row, so the title's
    // own pixels are not counted.
    const int rowHeight = view.heightForWidth(wide);
    // Counts the pixels that are neither transparent nor in the window's background colour.
    int inked = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = rowHeight; y < image.height(); ++y)
            inked += image.pixelColor(x, y).alpha() > 0 && image.pixelColor(x, y) != narrow.palette().window().color();
    }
    EXPECT_GT(inked, 50) << "the hops' dots and texts lie below the title";
}

// Unreachable, the four hops read long; side by side they were wider than a card of the two-column
// overview, so the card pushed the page into a horizontal scroll. They wrap instead.
TEST(ConnectionLine, HopsWrapSoTheLineNeverWidensItsCard)
{
    // This path gives long texts, such as "no reply (often normal)" and "unreachable", which make
    // a single row wide.
    ConnectionLineView view(timedPath("10.0.0.1", std::nullopt, std::nullopt, std::nullopt), std::nullopt);
    const int width = view.minimumSizeHint().width();
    EXPECT_LE(width * 2, view.sizeHint().width()) << "the minimum is the widest hop, not all four in a row";

    // At that width every hop stands whole inside it, none over another, and the height holds them.
    const auto rects = view.hopRects(width);
    ASSERT_EQ(rects.size(), 4U);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        EXPECT_GE(rects[i].left(), 0) << i;
        // The last pixel column at this width is width - 1, and the last row is the height less 1.
        EXPECT_LE(rects[i].right(), width - 1) << i;
        EXPECT_LE(rects[i].bottom(), view.heightForWidth(width) - 1) << i;
        // Comparing each hop with the earlier ones covers every pair once.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(rects[i].intersects(rects[j])) << j << " and " << i;
    }
    EXPECT_GT(rects.back().top(), rects.front().top()) << "the hops take more than one row";
    // One pixel below the preferred width the title has already moved up; the minimum width must
    // need more height than that, because the hops wrap too.
    EXPECT_GT(view.heightForWidth(width), view.heightForWidth(view.sizeHint().width() - 1));
}

// A line that was measured and drawn once, then given a new path or font, is laid out and drawn as
// a line made with them from the start.
TEST(ConnectionLine, ANewPathOrFontIsMeasuredAnew)
{
    const auto timed = timedPath("192.168.1.1", 3, 14, 21);
    const auto unreachable = timedPath("10.0.0.1", std::nullopt, std::nullopt, std::nullopt);
    QFont larger = ConnectionLineView(timed, -60).font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    // Builds the line to compare with. A null font keeps the default one, and the widget is held
    // by pointer because widgets can be neither copied nor moved.
    const auto fresh = [](const std::optional<NetworkPath>& path, const QFont* font) {
        auto view = std::make_unique<ConnectionLineView>(path, -60);
        if (font)
            view->setFont(*font);
        return view;
    };
    // A case changes one thing only: with a font the path stays as it was, without one the new
    // path is set.
    struct Case {
        const char* name;
        std::optional<NetworkPath> path;
        const QFont* font;
    };
    for (const auto& testCase : std::vector<Case> { { "unreachable", unreachable, nullptr },
             { "a larger font", timed, &larger }, { "checking", std::nullopt, nullptr } }) {
        SCOPED_TRACE(testCase.name);
        // The line is measured and drawn before the change on purpose, so that sizes or pixels
        // kept from the first state would show up as a difference below.
        ConnectionLineView changed(timed, -60);
        const int wide = changed.sizeHint().width();
        changed.resize(wide, changed.heightForWidth(wide));
        ASSERT_FALSE(changed.grab().isNull());
        if (testCase.font)
            changed.setFont(*testCase.font);
        else
            changed.setPath(testCase.path, -60);
        const auto expected = fresh(testCase.path, testCase.font);

        EXPECT_EQ(changed.sizeHint(), expected->sizeHint());
        EXPECT_EQ(changed.minimumSizeHint(), expected->minimumSizeHint());
        EXPECT_EQ(changed.fitsOneRow(wide), expected->fitsOneRow(wide));
        EXPECT_EQ(changed.heightForWidth(wide), expected->heightForWidth(wide));
        EXPECT_EQ(changed.hopRects(wide), expected->hopRects(wide));
        // Both lines get the same size first, since images of different sizes would never be
        // equal.
        changed.resize(wide, expected->heightForWidth(wide));
        expected->resize(changed.size());
        EXPECT_EQ(changed.grab().toImage(), expected->grab().toImage()) << "drawn as a fresh line";
    }
}

} // namespace
} // namespace tallyvane
