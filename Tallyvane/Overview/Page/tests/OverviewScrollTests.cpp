#include "Tallyvane/Overview/Page/OverviewView.h"

#include <functional>

#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"

namespace tallyvane {
namespace {

// The page in its scroll area as the window holds it, short enough to scroll.
struct ScrolledOverview : ::testing::Test {
    ScrolledOverview()
        : folder(makeTemporaryFolder("tallyvane-overview-scroll-"))
        , defaults(folder / "defaults.json")
        , keeper([] { return BriefingSources {}; }, clock)
    {
        // Nothing to select, open or quit: only the keeper and the stored layout matter here.
        page = new OverviewView({ keeper, defaults, nullptr, {}, {}, {}, {}, {}, {}, {} });
        makeScrollingPage(area);
        page->QWidget::layout()->setContentsMargins(16, 16, 16, 16);
        area.setWidget(page);
        // One column, so the page runs well below the view.
        area.resize(700, 360);
        area.show();
        settle();
    }
    ~ScrolledOverview() override
    {
        delete area.takeWidget();
        std::filesystem::remove_all(folder);
    }

    static void settle()
    {
        for (int turn = 0; turn < 5; ++turn)
            QApplication::processEvents();
    }
    QScrollBar& bar() { return *area.verticalScrollBar(); }

    std::filesystem::path folder;
    ManualClock clock { dateFromUnixSeconds(1'780'000'000) };
    DefaultsStore defaults;
    BriefingKeeper keeper;
    QScrollArea area;
    OverviewView* page = nullptr;
};

// The sections are built anew when the user moves or hides a card in edit mode and when edit mode
// ends; the page stays where the user scrolled it instead of going back to the top.
TEST_F(ScrolledOverview, BuildingTheSectionsAnewKeepsTheScrollPosition)
{
    page->setEditing(true);
    QVariantAnimation& spring = *page->editAnimation();
    spring.setCurrentTime(spring.duration());
    settle();
    ASSERT_GT(bar().maximum(), 600) << "the page scrolls";
    const struct {
        const char* name;
        std::function<void()> rebuild;
    } rebuilds[] = {
        { "a card moved", [this] { page->move(OverviewCard::system, -1); } },
        { "a card hidden", [this] { page->toggleHidden(OverviewCard::models); } },
        { "edit mode ended",
            [this, &spring] {
                page->setEditing(false);
                spring.setCurrentTime(spring.duration());
            } },
    };
    for (const auto& step : rebuilds) {
        SCOPED_TRACE(step.name);
        bar().setValue(bar().maximum() / 3);
        const int position = bar().value();
        QPointer<QWidget> sections = page->sectionsWidget();
        step.rebuild();
        settle();
        ASSERT_FALSE(sections) << "the sections were built anew";
        EXPECT_EQ(bar().value(), position);
    }
}

} // namespace
} // namespace tallyvane
