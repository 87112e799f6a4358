#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <vector>

#include "Tallyvane/Kit/KeptScrollBar.h"
#include "Tallyvane/Kit/tests/ImageDifference.h"

namespace tallyvane {
namespace {

struct BarState {
    const char* what;
    Qt::Orientation orientation;
    int maximum;
    int value;
    bool enabled = true;
};

void apply(QScrollBar& bar, const BarState& state)
{
    bar.setOrientation(state.orientation);
    bar.resize(state.orientation == Qt::Vertical ? QSize(16, 300) : QSize(300, 16));
    bar.setRange(0, state.maximum);
    bar.setPageStep(100);
    bar.setValue(state.value);
    bar.setEnabled(state.enabled);
}

TEST(KeptScrollBarTest, KeptPictureLooksLikeAPlainBarsAndFollowsEveryChange)
{
    KeptScrollBar kept(Qt::Vertical);
    QScrollBar plain(Qt::Vertical);
    // Shows both bars in a state and checks the kept one looks like the plain one; true when the
    // kept bar drew its picture anew, which a second painting of the same state never does.
    const auto shows = [&](const BarState& state) {
        apply(kept, state);
        apply(plain, state);
        const int before = kept.renders();
        const QImage shown = kept.grab().toImage();
        const int drawn = kept.renders() - before;
        // Blending the kept image rounds once more than drawing directly: one step at most.
        EXPECT_LE(largestChannelDifference(shown, plain.grab().toImage()), 1) << state.what;
        EXPECT_EQ(kept.grab().toImage(), shown) << state.what;
        EXPECT_EQ(kept.renders(), before + drawn) << state.what << ": nothing changed, the picture is kept";
        return drawn == 1;
    };
    // Each state differs from the one before in one thing the bar shows.
    const std::vector<BarState> states { { "no range", Qt::Vertical, 0, 0 }, { "a range", Qt::Vertical, 400, 0 },
        { "scrolled", Qt::Vertical, 400, 250 }, { "longer range", Qt::Vertical, 2000, 250 },
        { "disabled", Qt::Vertical, 2000, 250, false }, { "horizontal", Qt::Horizontal, 2000, 250, false } };
    for (const auto& state : states)
        EXPECT_TRUE(shows(state)) << state.what;
    // Back and forth between the last two states finds both pictures kept; a third is drawn again.
    EXPECT_FALSE(shows(states[4]));
    EXPECT_FALSE(shows(states[5]));
    EXPECT_FALSE(shows(states[4]));
    EXPECT_TRUE(shows(states[3]));
    EXPECT_FALSE(shows(states[4])) << "the picture shown last stays";
}

} // namespace
} // namespace tallyvane
