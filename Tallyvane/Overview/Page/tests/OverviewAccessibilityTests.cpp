/*
 * Builds overview cards from fixed content, shows them on a bare page and checks the accessibility
 * tree Qt offers for them. The first test runs a table of groups, each with a function that builds
 * the card and the reading expected of it. The second finds the weather panel's header through its
 * link and checks what stands beside it. Both let Qt process its events between showing the page
 * and reading the tree, and print the whole tree when a check fails.
 */
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Tallyvane/Overview/Page/AttentionCard.h"
#include "Tallyvane/Overview/Page/ComingUpCard.h"
#include "Tallyvane/Overview/Page/MeterPanel.h"
#include "Tallyvane/TestSupport/AccessibleTree.h"

namespace tallyvane {
namespace {

// Clears whatever the constructor put into the lists, so a card shows just the rows a case adds.
// The fixed date keeps the brief independent of the day the test runs.
OverviewBriefing quietBrief()
{
    OverviewBriefing brief(BriefingSources {}, dateFromUnixSeconds(1'780'000'000));
    brief.attention.clear();
    brief.events.clear();
    return brief;
}

// Serves the lead, the readouts and the hours from one panel, so each group is checked with the
// others beside it. The last text of an hour is its spoken form: the "Now" column is expected to
// be read with exactly that string, while 5 PM has a blank rain chance and speaks of none.
MeterCardContent weatherPanel()
{
    MeterCardContent content;
    content.meter = OverviewMeter::weather;
    content.leadValue = "14°";
    content.leadText = "Cloudy in Lisbon";
    content.readouts = { Readout("Today", "18° / 9°", "high / low"), Readout("Rain", "Dry", "next 12 hours") };
    content.hours = NextHoursStripContent { std::nullopt,
        { { "Now", WeatherCondition::cloudy, true, "14°", "20%", "Now: 14°, Cloudy, 20 percent chance of rain" },
            { "5 PM", WeatherCondition::clear, true, "13°", " ", "5 PM: 13°, Clear" } } };
    return content;
}

struct GroupCase {
    const char* where;
    // Returns a widget owned by the parent, so the caller must not delete it.
    std::function<QWidget*(QWidget& parent)> build;
    // Holds the group's name, then the buttons it keeps as children, then the texts that must not
    // be read again on their own.
    AccessibleTree::OneElement group;
};

// Each group the overview reads as one element, as a screen reader walks the page: its name once,
// none of its parts again, and only its buttons as children.
TEST(OverviewAccessibility, EachGroupIsReadAsOneElement)
{
    const std::vector<GroupCase> cases {
        { "coming-up card",
            [](QWidget& parent) {
                // The two events cover both forms of a row: Sunset has no detail and is read with
                // its time, "Sunset · 4:46 PM", while Codex resets has one and is read with "62%
                // used" in place of 6:00 PM.
                auto brief = quietBrief();
                brief.events.emplace_back("4:46 PM", brief.now, true, "Sunset", "");
                brief.events.emplace_back("6:00 PM", brief.now, true, "Codex resets", "62% used");
                return new ComingUpCard(brief, &parent);
            },
            { QString::fromUtf8("Coming up, Sunset \u00b7 4:46 PM, Codex resets \u00b7 62% used"), {},
                { QStringLiteral("Coming up"), QString::fromUtf8("Sunset \u00b7 4:46 PM"),
                    QString::fromUtf8("Codex resets \u00b7 62% used") } } },
        { "attention row",
            [](QWidget& parent) {
                // The two actions become the row's only children, named by their labels. "Watch"
                // is absent from the expected name and listed among the texts that must not stand
                // alone.
                auto brief = quietBrief();
                brief.attention.emplace_back(OverviewBriefing::Tone::warn, "Disk almost full", "4 GB left",
                    std::vector { OverviewBriefing::Attention::Action::open("system", "Open System"),
                        OverviewBriefing::Attention::Action::quit("Files", "Quit Files") });
                return new AttentionCard(
                    brief, BriefingTimeText {}, [](const auto&) {}, &parent);
            },
            { QStringLiteral("Disk almost full, 4 GB left"),
                { QStringLiteral("Open System"), QStringLiteral("Quit Files") },
                { QStringLiteral("Disk almost full"), QStringLiteral("4 GB left"), QStringLiteral("Watch") } } },
        { "meter panel lead", [](QWidget& parent) { return new MeterPanel(weatherPanel(), {}, {}, &parent); },
            { QString::fromUtf8("14° Cloudy in Lisbon"), {},
                { QString::fromUtf8("14°"), QStringLiteral("Cloudy in Lisbon") } } },
        { "readout cell", [](QWidget& parent) { return new MeterPanel(weatherPanel(), {}, {}, &parent); },
            { QString::fromUtf8("Today: 18° / 9°, high / low"), {},
                { QStringLiteral("Today"), QString::fromUtf8("18° / 9°"), QStringLiteral("high / low") } } },
        { "hour column", [](QWidget& parent) { return new MeterPanel(weatherPanel(), {}, {}, &parent); },
            { QStringLiteral("Now: 14°, Cloudy, 20 percent chance of rain"), {},
                { QStringLiteral("Now"), QStringLiteral("Cloudy"), QStringLiteral("20%"), QStringLiteral("5 PM") } } },
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.where);
        // A new page for every case, so no group from an earlier one is found in the tree; it
        // deletes the built view with it.
        auto page = std::make_unique<QWidget>();
        QWidget* view = c.build(*page);
        // The page has no layout to size its child, so the view gets its width and height here.
        view->resize(900, view->sizeHint().height());
        page->show();
        // Lets the pending show and layout events run before the tree is read.
        QApplication::processEvents();
        const QStringList faults = AccessibleTree::faults(*page, c.group);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString() << "\n"
                                      << AccessibleTree::dump(*page).toStdString();
    }
}

// The panel stays a container whose parts are reachable; its header offers the name, the state and
// the link, and the badge beside them is no empty element.
TEST(OverviewAccessibility, ThePanelHeaderOffersNoBadge)
{
    QWidget page;
    // The page owns the panel, so the pointer need not be kept.
    new MeterPanel(weatherPanel(), {}, {}, &page);
    page.show();
    QApplication::processEvents();
    const auto links = AccessibleTree::named(page, QStringLiteral("Open Weather"));
    ASSERT_EQ(links.size(), 1U) << AccessibleTree::dump(page).toStdString();
    // Going up from the link finds the header without relying on a name of its own.
    QAccessibleInterface* header = links.front()->parent();
    ASSERT_TRUE(header);
    // One joined string pins the names, their number and their order together, so an additional
    // named child would fail too.
    EXPECT_EQ(AccessibleTree::childNames(*header).join(QStringLiteral(" | ")).toStdString(),
        "Weather | Normal | Open Weather")
        << AccessibleTree::dump(page).toStdString();
    const auto panels = AccessibleTree::named(page, QStringLiteral("Weather, Normal"));
    ASSERT_EQ(panels.size(), 1U);
    EXPECT_GT(panels.front()->childCount(), 0) << "the panel's parts stay reachable";
}

} // namespace
} // namespace tallyvane
