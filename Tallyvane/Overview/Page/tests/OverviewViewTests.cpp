#include "Tallyvane/Overview/Page/OverviewView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Tallyvane/Overview/Page/AttentionCard.h"
#include "Tallyvane/Overview/Page/ComingUpCard.h"
#include "Tallyvane/Overview/Page/MeterPanel.h"
#include "Tallyvane/Overview/Page/OverviewEditFrame.h"
#include "Tallyvane/Overview/Page/OverviewSectionTexts.h"

namespace tallyvane {
namespace {

bool showsText(const QWidget& widget, const QString& text)
{
    for (const auto* label : widget.findChildren<QLabel*>())
        if (label->text() == text)
            return true;
    return false;
}

QAbstractButton* buttonNamed(const QWidget& widget, const QString& text)
{
    for (auto* button : widget.findChildren<QAbstractButton*>())
        if (button->text() == text || button->accessibleName() == text)
            return button;
    return nullptr;
}

// The page over a keeper whose briefing carries whatever the test sets in `adjust`.
struct OverviewPage : ::testing::Test {
    OverviewPage()
        : folder(makeTemporaryFolder("tallyvane-overview-"))
        , defaults(folder / "defaults.json")
        , keeper([] { return BriefingSources {}; }, clock)
    {
    }
    ~OverviewPage() override { std::filesystem::remove_all(folder); }

    std::unique_ptr<OverviewView> makePage()
    {
        auto page = std::make_unique<OverviewView>(OverviewView::Services { .keeper = keeper,
            .defaults = defaults,
            .probes = nullptr,
            .select = [this](const std::string& key) { selected.push_back(key); },
            .cardContext = {},
            .icons = {},
            .confirm =
                [this](const std::string& title, const std::string&, const std::string& button) {
                    asked.push_back(title + " / " + button);
                    return answer;
                },
            .quitApplication = [this](const std::string& name) { quit.push_back(name); },
            .openLink = [this](const std::string& url) { links.push_back(url); } });
        page->resize(1000, 2000);
        return page;
    }

    // The sections under the page's stack, in order, each unwrapped from its edit frame.
    template <class Card> int count(const OverviewView& page)
    {
        return static_cast<int>(page.sectionsWidget()->findChildren<Card*>().size());
    }

    std::filesystem::path folder;
    ManualClock clock { dateFromUnixSeconds(1'780'000'000) };
    DefaultsStore defaults;
    BriefingKeeper keeper;
    std::vector<std::string> selected;
    std::vector<std::string> asked;
    std::vector<std::string> quit;
    std::vector<std::string> links;
    bool answer = false;
};

TEST_F(OverviewPage, ShowsThePlaceholderUntilTheFirstBriefingThenEverySection)
{
    auto page = makePage();
    EXPECT_FALSE(page->brief());
    EXPECT_TRUE(showsText(*page->sectionsWidget(), "Reading your meters\u2026"));
    page->setEditing(true);
    EXPECT_EQ(count<OverviewEditFrame>(*page), 0) << "no edit controls before a briefing";

    page->setEditing(false);
    page->refresh();
    ASSERT_TRUE(page->brief());
    EXPECT_EQ(count<AttentionCard>(*page), 1);
    EXPECT_EQ(count<MeterPanel>(*page), 4);
    EXPECT_EQ(count<ComingUpCard>(*page), 1);
    EXPECT_TRUE(showsText(*page->sectionsWidget(), "Nothing scheduled"));
    EXPECT_TRUE(showsText(*page->sectionsWidget(), "Nothing needs you right now."));
    EXPECT_EQ(page->columns(), 2);
}

TEST_F(OverviewPage, EditingHidesMovesAndResetsThroughTheStoredLayout)
{
    auto page = makePage();
    page->refresh();
    page->toggleHidden(OverviewCard::attention);
    EXPECT_EQ(count<AttentionCard>(*page), 0);
    EXPECT_TRUE(DefaultsStore(folder / "defaults.json").data(OverviewLayout::kDefaultsKey));

    page->setEditing(true);
    EXPECT_EQ(count<AttentionCard>(*page), 1) << "hidden cards come back while editing";
    EXPECT_EQ(count<OverviewEditFrame>(*page), 6);
    EXPECT_TRUE(buttonNamed(*page->sectionsWidget(), "Show Needs attention"));
    EXPECT_TRUE(buttonNamed(*page->sectionsWidget(), "Hide Bandwidth"));

    page->move(OverviewCard::models, -1);
    const auto stored
        = OverviewLayout::read(*DefaultsStore(folder / "defaults.json").data(OverviewLayout::kDefaultsKey));
    EXPECT_EQ(stored.order.front(), OverviewCard::models);
    EXPECT_TRUE(stored.isHidden(OverviewCard::attention));
    // A second page reads the same arrangement.
    auto second = makePage();
    EXPECT_EQ(second->layout().order, stored.order);

    page->resetLayout();
    EXPECT_FALSE(defaults.data(OverviewLayout::kDefaultsKey));
    EXPECT_TRUE(page->editing());
    EXPECT_EQ(page->layout().order, OverviewLayout::standard().order);
}

TEST_F(OverviewPage, AttentionActionsOpenPagesLinksAndAskBeforeQuitting)
{
    auto page = makePage();
    using Action = OverviewBriefing::Attention::Action;
    page->act(Action::open("system", "Open System"));
    page->act(Action::link("https://status.example.test", "Status page"));
    EXPECT_EQ(selected, std::vector<std::string> { "system" });
    EXPECT_EQ(links, std::vector<std::string> { "https://status.example.test" });

    page->act(Action::quit("Editor", "Quit Editor"));
    EXPECT_TRUE(quit.empty()) << "a cancelled confirmation quits nothing";
    answer = true;
    page->act(Action::quit("Editor", "Quit Editor"));
    EXPECT_EQ(quit, std::vector<std::string> { "Editor" });
    EXPECT_EQ(asked, (std::vector<std::string>(2, "Quit Editor? / Quit Editor")));
    EXPECT_EQ(OverviewSectionTexts::quitMessage().find("save"), std::string::npos)
        << "the confirmation must not promise a save prompt";
}

TEST_F(OverviewPage, NarrowPagesStackTheMetersInOneColumn)
{
    auto page = makePage();
    page->show(); // reads the briefing; a hidden page learns of its size only when shown
    ASSERT_TRUE(page->brief());
    page->resize(760, 2000);
    EXPECT_EQ(page->columns(), 1);
    page->resize(860, 2000);
    EXPECT_EQ(page->columns(), 2);
}

TEST_F(OverviewPage, EditControlsCoverNoPartOfTheirCard)
{
    auto page = makePage();
    page->show();
    page->setEditing(true);
    for (const int width : { 1000, 760 }) {
        page->resize(width, 2000);
        QApplication::processEvents();
        const auto frames = page->sectionsWidget()->findChildren<OverviewEditFrame*>();
        ASSERT_EQ(frames.size(), 6);
        for (const auto* frame : frames) {
            const auto controls = frame->findChildren<QToolButton*>();
            ASSERT_EQ(controls.size(), 3);
            QRect band;
            for (const auto* control : controls)
                band |= QRect(control->mapTo(frame, QPoint(0, 0)), control->size());
            // Every widget of the card, its header's "Open" link above all; the outline lets clicks through.
            for (const auto* part : frame->findChildren<QWidget*>()) {
                if (part->inherits("QToolButton") || part->isAncestorOf(controls.front()) || !part->isVisible()
                    || part->testAttribute(Qt::WA_TransparentForMouseEvents) || part->size().isEmpty())
                    continue;
                const QRect area(part->mapTo(frame, QPoint(0, 0)), part->size());
                EXPECT_FALSE(area.intersects(band)) << width << " wide: " << part->metaObject()->className() << " "
                                                    << part->accessibleName().toStdString() << " under the controls";
            }
        }
    }
}

TEST(OverviewSectionTexts, AttentionHeaderAndComingUpEvents)
{
    OverviewBriefing brief(BriefingSources {}, dateFromUnixSeconds(1'780'000'000));
    EXPECT_EQ(OverviewSectionTexts::attentionTitle(0), "Needs attention");
    EXPECT_EQ(OverviewSectionTexts::attentionTitle(1), "Needs attention \u00b7 1");
    BriefingTimeText time;
    EXPECT_EQ(OverviewSectionTexts::attentionSubtitle(brief, time).find("everything else"), std::string::npos);

    brief.events.clear();
    for (int index = 0; index < 7; ++index)
        brief.events.emplace_back("9:0" + std::to_string(index), brief.now, index != 1,
            "Event " + std::to_string(index), index == 2 ? "" : "detail");
    const auto shown = OverviewSectionTexts::comingUp(brief);
    ASSERT_EQ(shown.size(), 4U);
    EXPECT_EQ(shown[0]->title, "Event 0");
    EXPECT_EQ(shown[1]->title, "Event 2") << "events behind us are skipped";
    EXPECT_EQ(shown[3]->title, "Event 4");
    EXPECT_EQ(OverviewSectionTexts::comingUpDetail(*shown[1]), " \u00b7 9:02");
    EXPECT_EQ(OverviewSectionTexts::comingUpDetail(*shown[0]), " \u00b7 detail");
}

TEST(ComingUpCard, EachEventShowsItsTitleAndDetailOnOneLine)
{
    OverviewBriefing brief(BriefingSources {}, dateFromUnixSeconds(1'780'000'000));
    brief.events.clear();
    brief.events.emplace_back("4:46 PM", brief.now, true, "Sunset", "");
    brief.events.emplace_back("6:00 PM", brief.now, true, "Codex resets", "62% used");
    ComingUpCard card(brief);
    card.resize(900, 60);
    card.show();
    QApplication::processEvents();
    for (const auto* text : { "Sunset", " \u00b7 4:46 PM", "Codex resets", " \u00b7 62% used" })
        EXPECT_TRUE(showsText(card, QString::fromUtf8(text))) << text;
    EXPECT_FALSE(showsText(card, "Nothing scheduled"));
}

} // namespace
} // namespace tallyvane
