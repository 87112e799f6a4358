#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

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
    // Each state differs from the one before in one thing the bar shows.
    for (const auto& state :
        { BarState { "no range", Qt::Vertical, 0, 0 }, BarState { "a range", Qt::Vertical, 400, 0 },
            BarState { "scrolled", Qt::Vertical, 400, 250 }, BarState { "longer range", Qt::Vertical, 2000, 250 },
            BarState { "disabled", Qt::Vertical, 2000, 250, false },
            BarState { "horizontal", Qt::Horizontal, 2000, 250, false } }) {
        apply(kept, state);
        apply(plain, state);
        const int before = kept.renders();
        const QImage shown = kept.grab().toImage();
        EXPECT_EQ(kept.renders(), before + 1) << state.what;
        // Blending the kept image rounds once more than drawing directly: one step at most.
        EXPECT_LE(largestChannelDifference(shown, plain.grab().toImage()), 1) << state.what;
        EXPECT_EQ(kept.grab().toImage(), shown) << state.what;
        EXPECT_EQ(kept.renders(), before + 1) << state.what << ": nothing changed, the picture is kept";
    }
}

} // namespace
} // namespace tallyvane
