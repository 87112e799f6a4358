// Provider-reported activity: the shared formatting, the usage drivers summary, the activity
// explorer and Claude's weekly product shares.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/ColourContrast.h"
#include "Tallyvane/Charts/tests/support/ChartElements.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Models/Analysis/ActivityExplorerContent.h"
#include "Tallyvane/Models/Analysis/ActivityFormatting.h"
#include "Tallyvane/Models/Analysis/ModelActivityExplorer.h"
#include "Tallyvane/Models/Analysis/ModelTokenBars.h"
#include "Tallyvane/Models/Analysis/ModelUsageDrivers.h"
#include "Tallyvane/Models/Analysis/UsageDriversContent.h"
#include "Tallyvane/Models/Plots/ModelComparisonColumnView.h"
#include "Tallyvane/TestSupport/ChannelDistance.h"
#include "Tallyvane/TestSupport/PixelShots.h"
#include "Tallyvane/TestSupport/StyledInk.h"

namespace tallyvane {
namespace {

// 10:00 UTC on 7 March 2026.
const Date kMarch7 = dateFromUnixSeconds(1'772'877'600);
// Locale and time zone are fixed so that the expected strings below don't depend on the settings
// of the machine running the tests.
const ModelTimeFormat kFormat { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };

// Codex activity as if fetched at `fetched`. The default is the same instant the tests pass as
// now, so the data has age zero and counts as overdue only when a test hands in an older time.
CodexAccountActivity activity(std::vector<ReportedTokenDay> days, Date fetched = kMarch7)
{
    return { fetched, std::move(days), std::nullopt };
}

// Reduces days to their date keys in the order given, so one comparison checks both which days
// were kept and how they are ordered.
std::vector<std::string> keys(const std::vector<ReportedTokenDay>& days)
{
    std::vector<std::string> result;
    for (const auto& day : days)
        result.push_back(day.dateKey);
    return result;
}

TEST(ActivityFormattingTest, TokensAreCompactWithoutLocale)
{
    // The unit is chosen from the count before rounding, so 999'999 stays in thousands and rounds
    // to 1000.0k instead of becoming 1.00M. Thousands carry one decimal and millions two
    // (2'345'678 gives 2.35M). Nothing larger than M exists, hence 2500.00M, and a negative count
    // is printed as plain digits.
    const std::vector<std::pair<std::int64_t, std::string>> cases { { 0, "0" }, { 999, "999" }, { 1'000, "1.0k" },
        { 1'500, "1.5k" }, { 12'345, "12.3k" }, { 999'999, "1000.0k" }, { 1'000'000, "1.00M" }, { 2'345'678, "2.35M" },
        { 2'500'000'000, "2500.00M" }, { -5, "-5" } };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(ActivityFormatting::tokens(count), text) << count;
}

TEST(ActivityFormattingTest, ReportedDaysAreUTCDaysOfThePeriodUpToTomorrow)
{
    // Two of the keys must never come through: 2026-3-5 lacks the zero padding and 2026-02-30 is
    // no calendar date. The others lie on both sides of the edges of the period, so a bound that
    // is off by one day shows up.
    const auto stored = activity({ { "2026-02-28", 1 }, { "2026-03-01", 2 }, { "2026-3-5", 9 }, { "2026-03-06", 3 },
        { "2026-02-30", 9 }, { "2026-03-07", 4 }, { "2026-03-08", 5 }, { "2026-03-09", 6 } });
    // Seven days ending on 7 March start on 1 March, so 28 February falls out. The day after today
    // is still accepted, the one after that (9 March) is not.
    EXPECT_EQ(keys(ActivityFormatting::reportedDays(stored, 7, kMarch7)),
        (std::vector<std::string> { "2026-03-01", "2026-03-06", "2026-03-07", "2026-03-08" }));
    EXPECT_EQ(keys(ActivityFormatting::reportedDays(stored, 1, kMarch7)),
        (std::vector<std::string> { "2026-03-07", "2026-03-08" }));
    // A period of zero days starts one day after today, which leaves just tomorrow's entry.
    EXPECT_EQ(keys(ActivityFormatting::reportedDays(stored, 0, kMarch7)), (std::vector<std::string> { "2026-03-08" }));
    // Activity that was fetched but holds no day list at all gives an empty result, the same as a
    // list with no day in the period.
    EXPECT_TRUE(ActivityFormatting::reportedDays({ kMarch7, std::nullopt, std::nullopt }, 7, kMarch7).empty());

    // The instant is midnight UTC at the start of 7 March. In a time zone west of UTC it would
    // still be 6 March, so the label has to be made in UTC.
    EXPECT_EQ(ActivityFormatting::dayLabel(dateFromUnixSeconds(1'772'841'600)), "Mar 7");
    // The limit of one hour is exclusive: an age of exactly 3'600 seconds is still current, half a
    // second more is overdue. A fetch time in the future, as after a clock change, has a negative
    // age and is not overdue.
    EXPECT_FALSE(ActivityFormatting::isOverdue(kMarch7 - Seconds(3'600), kMarch7));
    EXPECT_TRUE(ActivityFormatting::isOverdue(kMarch7 - Seconds(3'600.5), kMarch7));
    EXPECT_FALSE(ActivityFormatting::isOverdue(kMarch7 + Seconds(9'999), kMarch7));
}

TEST(UsageDriversTest, CodexTotalsNameTheEarliestLargestDay)
{
    // The 9'000'000 tokens of 20 February lie outside the seven days and must affect neither the
    // total nor the largest day. The rest add up to 1'500 + 2'000 + 2'000 = 5'500, and 6 and 7
    // March tie for the largest, which the earlier one wins.
    ModelAccountAnalysis analysis;
    analysis.codexActivity = activity(
        { { "2026-02-20", 9'000'000 }, { "2026-03-05", 1'500 }, { "2026-03-06", 2'000 }, { "2026-03-07", 2'000 } },
        kMarch7 - Seconds(3'601));
    // A failed refresh leaves the stored days in use; its message is added as a warning after the
    // caption and the overdue line.
    analysis.codexMessage = ModelAccountAnalysis::kCodexRefreshFailed;
    const auto content = UsageDriversContent::build(ModelKind::codex(), analysis, 7, true, kMarch7, kFormat);
    EXPECT_EQ(content.variant, UsageDriversContent::Variant::codex);
    EXPECT_EQ(content.total, "5.5k");
    EXPECT_EQ(content.totalCaption, "tokens across 3 reported dates");
    EXPECT_EQ(content.largest, "Largest reported day: 2026-03-06 \u00b7 2.0k tokens");
    ASSERT_EQ(content.notes.size(), 3u) << "fetched caption, overdue line, message; no project note when compact";
    EXPECT_EQ(content.notes[1].text, "Retained activity \u00b7 refresh is overdue.");
    EXPECT_TRUE(content.notes[2].warning);

    // One second younger than before, exactly at the limit: the overdue line has to disappear. The
    // message is still set, so the project note being last also shows that it follows the message
    // in the full form.
    analysis.codexActivity->fetchedAt = kMarch7 - Seconds(3'600);
    const auto full = UsageDriversContent::build(ModelKind::codex(), analysis, 1, false, kMarch7, kFormat);
    EXPECT_EQ(full.notes.back().text, UsageDriversContent::kProjectNote);
    for (const auto& note : full.notes)
        EXPECT_EQ(note.text.find("overdue"), std::string::npos);

    // One token on one reported date: both counts in the singular.
    analysis.codexActivity->days = std::vector<ReportedTokenDay> { { "2026-03-06", 1 } };
    const auto single = UsageDriversContent::build(ModelKind::codex(), analysis, 7, true, kMarch7, kFormat);
    EXPECT_EQ(single.totalCaption, "token across 1 reported date");
    EXPECT_EQ(single.largest, "Largest reported day: 2026-03-06 \u00b7 1 token");

    // The single stored date is long before the period. The summary then has to say that nothing
    // was reported, and must not present the gap as zero use.
    analysis.codexActivity->days = std::vector<ReportedTokenDay> { { "2026-01-01", 5 } };
    EXPECT_EQ(UsageDriversContent::build(ModelKind::codex(), analysis, 7, true, kMarch7, kFormat).notes.front().text,
        "No provider-reported token days in this period. Missing dates are not zero activity.");
}

// Covers which accounts may show the weekly product shares, how many the compact form lists, and
// what is shown to an account that has no breakdown.
TEST(UsageDriversTest, ClaudeSharesAndFallbacks)
{
    ModelAccountAnalysis analysis;
    // The last flag is false, meaning the server has not confirmed how current the figures are.
    // That is what brings the warning text checked further down, although both times are recent.
    ClaudeProductActivity products { kMarch7, kMarch7 - Seconds(60), kMarch7 - Seconds(3 * 86'400), {}, false };
    // Ten shares falling from 41.2 in steps of one, more than the compact summary takes. They add
    // up to far more than 100, which the summary does not mind: it rounds each figure on its own.
    for (int i = 0; i < 10; ++i)
        products.shares.push_back({ "p" + std::to_string(i), "Product " + std::to_string(i), 41.2 - i });
    analysis.claudeProducts = products;
    // A Codex message is set beside the Claude products so that the checks below would notice it
    // leaking into another provider's notes.
    analysis.codexMessage = "Codex failed";
    auto compact = UsageDriversContent::build(ModelKind::claude(), analysis, 7, true, kMarch7, kFormat);
    // The compact form keeps the first four shares in the given order, while the full form a
    // little further down lists all ten. The first, 41.2, is shown as 41%.
    EXPECT_EQ(compact.shares.size(), 4u);
    EXPECT_EQ(compact.shares[0].percentText, "41%");
    EXPECT_EQ(UsageDriversContent::build(ModelKind::claude(), analysis, 7, false, kMarch7, kFormat).shares.size(), 10u);
    EXPECT_TRUE(compact.notes[1].text.ends_with(" \u00b7 server freshness unconfirmed"));
    EXPECT_TRUE(compact.notes[1].warning);

    // A further Claude account and Gemini get the fallback; a Codex failure is never theirs.
    for (const ModelKind& kind : { ModelKind { "claude.team" }, ModelKind::gemini() }) {
        // The analysis still holds product shares here. They belong to the main Claude account, so
        // `claude.team` must get the fallback and not another account's figures.
        const auto fallback = UsageDriversContent::build(kind, analysis, 7, true, kMarch7, kFormat);
        EXPECT_EQ(fallback.variant, UsageDriversContent::Variant::fallback);
        // A single note means the fallback text alone. A second one would be the Codex message set
        // above.
        ASSERT_EQ(fallback.notes.size(), 1u) << kind.rawValue;
    }
    analysis.codexActivity.reset();
    const auto codex = UsageDriversContent::build(ModelKind::codex(), analysis, 7, true, kMarch7, kFormat);
    // With no Codex activity the summary still explains itself: first the general text, then the
    // refresh message. The size is asserted before the two notes are indexed.
    ASSERT_EQ(codex.notes.size(), 2u);
    EXPECT_EQ(codex.notes[0].text,
        "No validated activity breakdown is available yet. Allowance history continues independently.");
    EXPECT_EQ(codex.notes[1].text, "Codex failed");
}

TEST(UsageDriversTest, TotalSaturatesInsteadOfOverflowing)
{
    ModelAccountAnalysis analysis;
    std::vector<ReportedTokenDay> days;
    // A quarter of the largest 64-bit value on each of seven days: four of them still fit (the
    // maximum less 3), the fifth passes the limit. Plain signed addition would overflow there,
    // which is undefined behaviour in C++.
    for (int d = 1; d <= 7; ++d)
        days.push_back({ "2026-03-0" + std::to_string(d), std::numeric_limits<std::int64_t>::max() / 4 });
    analysis.codexActivity = activity(days);
    // The expected text is formatted from the largest value itself, so the test checks the clamped
    // sum without repeating a long literal.
    EXPECT_EQ(UsageDriversContent::build(ModelKind::codex(), analysis, 7, true, kMarch7, kFormat).total,
        ActivityFormatting::tokens(std::numeric_limits<std::int64_t>::max()));
}

// The rows of shown shares by their spoken names, top to bottom.
std::vector<QWidget*> shareRowsShown(const QWidget& view)
{
    // A widget counts as a row when its accessible name contains a comma, as in "Mobile, 35%".
    // Giving another visible widget of the summary a name with a comma would make it count as a
    // row here too.
    std::vector<QWidget*> rows;
    for (auto* widget : view.findChildren<QWidget*>())
        if (widget->accessibleName().contains(u',') && widget->isVisibleTo(&view))
            rows.push_back(widget);
    // `findChildren` follows the object tree, which need not match the layout. Sorting by the
    // vertical position inside the view gives the order a user sees.
    std::sort(rows.begin(), rows.end(),
        [&](QWidget* a, QWidget* b) { return a->mapTo(&view, QPoint()).y() < b->mapTo(&view, QPoint()).y(); });
    return rows;
}

// Finds the visible row of a product, or null when it has none. The comma belongs to the prefix so
// that a name which merely begins with another product's name does not match.
QWidget* shareRowNamed(const QWidget& view, const std::string& name)
{
    for (auto* row : shareRowsShown(view))
        if (row->accessibleName().startsWith(QString::fromStdString(name + ",")))
            return row;
    return nullptr;
}

// A new report reaches the summary every update while the user holds it: scrolled, the focus on
// "Explore activity". The summary takes the new figures into the widgets it has: none is made or
// deleted, a product keeps its row as the shares change places, and it looks as a summary made
// from the last report does.
TEST(UsageDriversTest, NewReportsChangeTheFiguresInPlace)
{
    const std::vector<std::string> products { "Chat", "Code", "Desktop", "Mobile", "Research", "Other" };
    // Figures of update `step`: every share moves, the order changes; the freshness caption and
    // the overdue and unconfirmed lines come and go.
    const auto analysisAt = [&](int step) {
        // The result depends on `step` alone, so building the content of one step twice gives
        // equal figures. The comparison with a newly made summary at the end relies on this.
        ModelAccountAnalysis analysis;
        std::vector<ReportedTokenDay> days;
        // A linear pattern wrapped at 900 and scaled to thousands. For day 1 it gives 37'000 at
        // step 0 and (37 + 44) * 1'000 = 81'000 at step 1, so totals and the largest day keep
        // changing while the arithmetic stays small.
        for (int d = 1; d <= 7; ++d)
            days.push_back({ "2026-03-0" + std::to_string(d), 1'000 * ((d * 37 + step * (d + 3) * 11) % 900) });
        // At steps 4, 13, 22 and so on the data is two hours old, past the one-hour limit, and the
        // overdue line appears. Otherwise its age runs through 0 to 4 minutes, which changes the
        // freshness caption.
        analysis.codexActivity = activity(days, kMarch7 - Seconds(step % 9 == 4 ? 7'200 : 60.0 * (step % 5)));
        // The flag is false at steps 3, 10, 17 and so on, which makes the unconfirmed line come
        // and go on another rhythm than the fetch age.
        ClaudeProductActivity claude { kMarch7 - Seconds(60.0 * (step % 4)), kMarch7, kMarch7 - Seconds(86'400), {},
            step % 7 != 3 };
        // Each product moves at its own speed, wrapped at 60. At step 0 the shares are 0, 17.5,
        // 35, 52.5, 10 and 27.5, with Mobile first; at step 1 they are 15.75, 38.5, 1.25, 24,
        // 46.75 and 9.5, with Research first.
        for (std::size_t k = 0; k < products.size(); ++k)
            claude.shares.push_back(
                { "id-" + products[k], products[k], std::fmod(double(k) * 17.5 + step * double(k + 3) * 5.25, 60.0) });
        // The summary shows shares in the order it is given, so the fixture has to sort them.
        // Without this the rows would never change places.
        std::sort(claude.shares.begin(), claude.shares.end(),
            [](const auto& a, const auto& b) { return a.percent > b.percent; });
        analysis.claudeProducts = claude;
        return analysis;
    };
    for (const ModelKind& kind : { ModelKind::codex(), ModelKind::claude() }) {
        SCOPED_TRACE(kind.rawValue);
        const auto content
            = [&](int step) { return UsageDriversContent::build(kind, analysisAt(step), 7, false, kMarch7, kFormat); };
        QScrollArea area;
        // The view takes the width of the scroll area, while the height of 180 set below is kept
        // small so that the content overflows and can be scrolled.
        area.setWidgetResizable(true);
        // From `setWidget` on, the scroll area owns the view and deletes it when the loop body
        // ends. The pointer must not be used beyond that.
        auto* view = new ModelUsageDrivers(content(0), kind, false, [] {});
        area.setWidget(view);
        area.resize(560, 180);
        area.show();
        area.activateWindow();
        // Keyboard focus is given only in an active window, so without this wait the focus check
        // after the updates would prove nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
        auto* explore = view->findChild<QAbstractButton*>("exploreActivity");
        ASSERT_NE(explore, nullptr);
        explore->setFocus();
        QCoreApplication::processEvents();
        // A scroll bar clamps its value to its maximum. If the content were not at least this much
        // taller than the area, the position 40 would not be reached and the later comparison
        // would fail for the wrong reason.
        ASSERT_GT(area.verticalScrollBar()->maximum(), 40);
        area.verticalScrollBar()->setValue(40);
        // The widgets as they are before the first update. `QPointer` turns null when its object
        // is deleted, so the list can be checked afterwards without touching freed memory.
        const auto widgets = view->findChildren<QWidget*>();
        std::vector<QPointer<QWidget>> held(widgets.begin(), widgets.end());
        // Which widget shows which product at the start. The map is compared for Claude alone,
        // since a Codex summary has no product shares.
        std::map<std::string, QPointer<QWidget>> rows;
        for (const auto& name : products)
            rows[name] = shareRowNamed(*view, name);

        // Guards the test itself: if the shares never changed places, rows that stay with their
        // product would not have been put to the test.
        bool reordered = false;
        auto order = shareRowsShown(*view);
        for (int step = 1; step <= 100; ++step) {
            // This is the call under test. It goes to the same view a hundred times, and events
            // are handled after each one so that layout and any pending work take effect as they
            // would on screen.
            view->setContent(content(step), kind);
            QCoreApplication::processEvents();
            const auto shown = shareRowsShown(*view);
            // The lists hold widget pointers, so they differ when the same rows stand in another
            // order, not when merely their figures change.
            reordered = reordered || shown != order;
            order = shown;
        }
        // An equal count rules out added widgets, and the loop below rules out deleted ones. Both
        // are needed: a widget replaced by a new one would leave the count unchanged.
        EXPECT_EQ(view->findChildren<QWidget*>().size(), widgets.size());
        for (const auto& widget : held)
            EXPECT_FALSE(widget.isNull()) << "an update deleted a widget";
        if (kind == ModelKind::claude()) {
            EXPECT_TRUE(reordered) << "the fixture should move the shares";
            for (const auto& name : products) {
                EXPECT_NE(rows[name], nullptr) << name;
                EXPECT_EQ(shareRowNamed(*view, name), rows[name].data()) << name << " has another row";
            }
        }
        // Neither the focus nor the scroll position may be disturbed. A rebuilt button would lose
        // the focus, and a content height that collapsed for a moment would make the scroll bar
        // jump.
        EXPECT_EQ(QApplication::focusWidget(), explore);
        EXPECT_EQ(area.verticalScrollBar()->value(), 40);

        // The reference: a summary that has seen the last content and nothing before it. Any text,
        // warning or spacing left over from the 99 updates in between shows up as a differing
        // pixel.
        ModelUsageDrivers fresh(content(100), kind, false, [] {});
        // The view was sized by the scroll area. The reference needs the same size, or the two
        // images could not be equal.
        fresh.resize(view->size());
        fresh.show();
        QCoreApplication::processEvents();
        view->clearFocus(); // the focus frame is not part of the content
        EXPECT_EQ(view->grab().toImage(), fresh.grab().toImage());
    }
}

// The shares of another report: a product that left takes its row with it, one that came gets a
// row, the others keep theirs, and the summary shows them in the reported order.
TEST(UsageDriversTest, AnotherSetOfProductsAddsAndRemovesOnlyThoseRows)
{
    // Content of a full Claude summary with just these shares, in this order. The id is derived
    // from the name, so a product that appears in two reports has the same id in both.
    const auto content = [](const std::vector<std::pair<std::string, double>>& shares) {
        ModelAccountAnalysis analysis;
        ClaudeProductActivity claude { kMarch7, kMarch7, kMarch7 - Seconds(86'400), {}, true };
        for (const auto& [name, percent] : shares)
            claude.shares.push_back({ "id-" + name, name, percent });
        analysis.claudeProducts = claude;
        return UsageDriversContent::build(ModelKind::claude(), analysis, 7, false, kMarch7, kFormat);
    };
    ModelUsageDrivers view(
        content({ { "Chat", 50 }, { "Code", 30 }, { "Desktop", 20 } }), ModelKind::claude(), false, [] {});
    view.resize(500, 400);
    view.show();
    QCoreApplication::processEvents();
    // Guarded pointers again: after the update they tell a row that was kept and moved from one
    // that was deleted.
    const QPointer<QWidget> chat = shareRowNamed(view, "Chat");
    const QPointer<QWidget> code = shareRowNamed(view, "Code");
    const QPointer<QWidget> desktop = shareRowNamed(view, "Desktop");
    ASSERT_TRUE(chat && code && desktop);

    // One step covers all the cases: Desktop leaves, Mobile is new and comes between two known
    // products, Code moves up to first place and Chat drops from first to last.
    view.setContent(content({ { "Code", 45 }, { "Mobile", 35 }, { "Chat", 20 } }), ModelKind::claude());
    QCoreApplication::processEvents();
    EXPECT_TRUE(desktop.isNull());
    // Order and identity are checked together. Code and Chat must be the very widgets from before,
    // and the accessible names must already carry the new figures, 20% for Chat instead of 50%.
    const auto rows = shareRowsShown(view);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], code.data());
    EXPECT_EQ(rows[1]->accessibleName(), "Mobile, 35%");
    EXPECT_EQ(rows[2], chat.data());
    EXPECT_EQ(rows[2]->accessibleName(), "Chat, 20%");

    // No shares: the rows go; the notes stay where they were.
    view.setContent(content({}), ModelKind::claude());
    QCoreApplication::processEvents();
    // An empty report is not treated as no change: the rows kept so far have to go, including
    // Chat, which had survived the previous update.
    EXPECT_TRUE(shareRowsShown(view).empty());
    EXPECT_TRUE(chat.isNull());
}

// A desktop colour scheme that names no link colour of its own leaves the toolkit's pure blue, as a
// KDE dark scheme in kdeglobals can: the page's links ("Explore activity", a compared provider's
// name) are drawn in the palette's link colour made readable on the window (4.5:1 or more), light
// and dark, made in the look or switched to it live.
TEST(UsageDriversTest, TheLinksReadInEveryLookOfTheDesktop)
{
    // One link to check: how to make the widget that shows it, and how to find its button in that
    // widget. `find` may rely on the type its own `build` returns, so the two must be changed
    // together.
    struct Link {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> build;
        std::function<QPushButton*(QWidget&)> find;
    };
    const std::vector<Link> links {
        { "explore",
            [] { return std::make_unique<ModelUsageDrivers>(UsageDriversContent {}, ModelKind::codex(), true, [] {}); },
            [](QWidget& view) { return view.findChild<QPushButton*>(QStringLiteral("exploreActivity")); } },
        { "compared provider",
            [] {
                // The column is given just enough to show the provider's name as a link: no data
                // and an action that does nothing.
                return std::make_unique<ModelComparisonColumnView>(ModelComparisonColumn {
                    ModelKind::codex(), {}, {}, { kMarch7 - Seconds(86'400), kMarch7 }, "Fresh", [] {} });
            },
            [](QWidget& view) { return static_cast<ModelComparisonColumnView&>(view).openButton(); } },
    };
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that run after this one.
    const QPalette former = QApplication::palette();
    // The chart palette of a look with its link colour replaced by pure blue. Blue is far too dark
    // for a dark window: even on black it reaches only (0.0722 + 0.05) / 0.05, about 2.4:1, so it
    // has to be lightened there.
    const auto desktop = [](Appearance look) {
        QPalette palette = ChartPixels::palette(look);
        palette.setColor(QPalette::All, QPalette::Link, QColor(0, 0, 255));
        return palette;
    };
    for (const Link& link : links)
        for (const Appearance look : { Appearance::dark, Appearance::light })
            for (const bool live : { false, true }) {
                const std::string name = std::string(link.name) + " link "
                    + (look == Appearance::dark ? "dark" : "light") + (live ? " live" : "");
                SCOPED_TRACE(name);
                const Appearance other = look == Appearance::dark ? Appearance::light : Appearance::dark;
                // For a live switch the widget is built and shown under the opposite look and gets
                // the wanted one afterwards. In the other case both calls set the same look, so
                // the second changes nothing.
                QApplication::setPalette(desktop(live ? other : look));
                const auto view = link.build();
                view->resize(400, 160);
                view->show();
                QApplication::setPalette(desktop(look));
                QCoreApplication::processEvents();
                QPushButton* button = link.find(*view);
                ASSERT_NE(button, nullptr);
                // The window colour serves twice: as the ground from which the ink is told apart
                // and as the colour the contrast is measured against.
                const QColor window = desktop(look).color(QPalette::Window);
                const QImage image = ChartPixels::render(*button, 2);
                ChartPixels::keep(image, name);
                // The right half, all title: a symbol the button may show before it is in the text colour.
                const int half = image.width() / 2;
                // The strongest ink is taken because the edges of the glyphs are blended with the
                // ground and would show less contrast than the colour the text is drawn in.
                const QColor ink
                    = ChartPixels::strongestInk(image, QRect(half, 0, image.width() - half, image.height()), window);
                ASSERT_TRUE(ink.isValid());
                EXPECT_GE(contrastRatio(ink, window), 4.5) << ink.name().toStdString();
                // The hue of pure blue is 240 of 360 degrees, 0.667 as a fraction, and may shift
                // by 18 degrees. This keeps the contrast from being won by falling back to white,
                // grey or the text colour.
                EXPECT_NEAR(ink.hueF(), QColor(0, 0, 255).hueF(), 0.05)
                    << "the link's own hue: " << ink.name().toStdString();
            }
    QApplication::setPalette(former);
}

// Holds the two inputs that the explorer tests vary, the analysis and the user's choices.
// GoogleTest makes a new fixture for every test, so no choice carries over from one to the next.
class ActivityExplorerTest : public ::testing::Test {
protected:
    // Builds the content from the members as they are at the moment of the call. Tests change
    // `m_state` or `m_analysis` and call it again; content obtained earlier does not follow.
    ActivityExplorerContent build(const ModelKind& kind = ModelKind::codex(), int days = 7)
    {
        return ActivityExplorerContent::build(kind, m_analysis, days, m_state, kMarch7, kFormat);
    }
    ModelAccountAnalysis m_analysis;
    // Also handed to the explorer widget, which records a pressed day in it. As a member of the
    // fixture it outlives the views that the tests create as locals.
    ActivityExplorerState m_state;
};

TEST_F(ActivityExplorerTest, SearchSortAndSelectionOfReportedDays)
{
    // 28 February lies outside the seven days but is stored, to serve as the day before 1 March. 5
    // March is missing and 3 March is zero, and two pairs of days have equal counts to show how
    // ties are ordered.
    m_analysis.codexActivity = activity({ { "2026-02-28", 100 }, { "2026-03-01", 150 }, { "2026-03-02", 40 },
        { "2026-03-03", 0 }, { "2026-03-04", 40 }, { "2026-03-06", 7 }, { "2026-03-07", 7 } });
    auto content = build();
    // Seven days are stored, six are in range: a zero day keeps its place in the chart, a missing
    // one is not filled in.
    EXPECT_EQ(content.chartRows.size(), 6u);
    std::vector<std::string> listed;
    for (const auto& row : content.list)
        listed.push_back(row.dateKey);
    // Larger counts first; equal counts keep their date order in both directions.
    EXPECT_EQ(listed,
        (std::vector<std::string> {
            "2026-03-01", "2026-03-02", "2026-03-04", "2026-03-06", "2026-03-07", "2026-03-03" }));
    EXPECT_TRUE(content.list[4].highlighted) << "without a choice the latest date is highlighted";
    EXPECT_EQ(content.list[0].accessibleLabel, "2026-03-01, 150 tokens");
    EXPECT_EQ(*content.detailDay, "2026-03-07");
    // `rfind` with position 0 tests whether the text starts with the given words.
    EXPECT_EQ(content.comparison->text.rfind("Recent provider date", 0), 0u);
    // Ascending gives 0, 7, 7, 40, 40, 150. The two sevens stay in date order, 6 before 7 March,
    // so changing direction is not the same as reversing the list.
    m_state.descending = false;
    EXPECT_EQ(build().list[1].dateKey, "2026-03-06");
    EXPECT_EQ(build().list[2].dateKey, "2026-03-07");
    EXPECT_EQ(build().sortTitle, "Tokens \u2191");

    // Comparisons with the previous stored day, also outside the range.
    const std::vector<std::pair<std::string, std::string>> comparisons {
        { "2026-03-01", "+50% versus the previous reported date" },
        { "2026-03-04", "No adjacent nonzero day for a percentage comparison." }, // previous day 0
        { "2026-03-06", "No adjacent nonzero day for a percentage comparison." }, // previous day missing
        { "2026-03-02", "-73% versus the previous reported date" },
    };
    for (const auto& [day, text] : comparisons) {
        m_state.selectedDay = day;
        EXPECT_EQ(build().comparison->text, text) << day;
    }

    // A query the selected date does not match: the latest match is detailed, nothing highlighted.
    m_state.selectedDay = "2026-03-01";
    // Every date in range contains "-0", so this query filters nothing out. It shows that the
    // search looks anywhere in the date, not just at its start.
    m_state.query = "-0";
    content = build();
    EXPECT_EQ(content.list.size(), 6u);
    m_state.query = "04";
    content = build();
    ASSERT_EQ(content.list.size(), 1u);
    EXPECT_FALSE(content.list[0].highlighted);
    // The detail follows the filtered list, so it never describes a date the user can't see there.
    // The choice of 1 March itself stays in the state.
    EXPECT_EQ(*content.detailDay, "2026-03-04");
    EXPECT_EQ(content.chartRows.size(), 6u) << "the chart keeps every row of the range";
    // The trailing space is part of the query and is not trimmed, so no date matches. With nothing
    // listed there is no detail either.
    m_state.query = "2026-03 ";
    EXPECT_TRUE(build().list.empty());
    EXPECT_FALSE(build().detailDay);

    // Clears the query and the selection and restores the descending order, so the last check sees
    // the defaults.
    m_state = {};
    m_analysis.codexActivity = activity({ { "2026-03-07", 1 } });
    EXPECT_EQ(build().list.at(0).accessibleLabel, "2026-03-07, 1 token");
}

TEST_F(ActivityExplorerTest, PressingABarChoosesItsDay)
{
    m_analysis.codexActivity = activity({ { "2026-03-05", 100 }, { "2026-03-06", 150 }, { "2026-03-07", 40 } });
    // The clock stands still at the reference time, so the seven days of the view always end on 7
    // March, whenever the test is run.
    const ManualClock clock(kMarch7);
    ModelActivityExplorer view({ ModelKind::codex(), m_analysis, 7, {}, true, clock, kFormat }, m_state);
    view.resize(900, 700);
    view.show();
    // Turns a day index into a point in the chart by scaling the visible x range onto the plot
    // rectangle. Fractions give a place between two bars. The chart is looked up anew on each
    // call, so the pointer is right even if an earlier press replaced it.
    const auto barCentre = [&](double index) {
        auto* chart = view.findChild<ChartView*>(QStringLiteral("tokenBars"));
        EXPECT_TRUE(chart);
        const QRectF plot = chart->plotRect();
        const auto [low, high] = chart->xRange();
        return std::pair { chart,
            QPointF(plot.left() + (index - low) / (high - low) * plot.width(), plot.center().y()) };
    };
    ASSERT_EQ(*view.content().detailDay, "2026-03-07") << "the latest day before any choice";
    // The middle entry presses beside the centre of its bar: 1.3 is nearest to index 1, so 6 March
    // is chosen. A press does not have to hit a bar exactly.
    for (const auto& [index, day] : std::vector<std::pair<double, std::string>> {
             { 0, "2026-03-05" }, { 1.3, "2026-03-06" }, { 2, "2026-03-07" } }) {
        const auto [chart, place] = barCentre(index);
        QTest::mouseClick(chart, Qt::LeftButton, {}, place.toPoint());
        QCoreApplication::processEvents();
        // Both ends are checked: the choice is written to the shared state, and the content of the
        // view has been rebuilt from it.
        EXPECT_EQ(m_state.selectedDay, day) << index;
        ASSERT_TRUE(view.content().detailDay);
        EXPECT_EQ(*view.content().detailDay, day) << "the detail follows the pressed bar";
    }
    // Outside the plot (on the day labels) nothing is chosen.
    const auto [chart, place] = barCentre(0);
    // Two pixels above the bottom edge of the chart and below the first bar. If the labels
    // reacted, the choice would change to 5 March; it has to remain the day pressed last.
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(int(place.x()), chart->height() - 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_state.selectedDay, "2026-03-07");
}

// The chart marks only a chosen day: nothing before a choice (while the list and the detail show
// the latest day), then the chosen one; a chosen day outside the range is marked nowhere. Measured
// as the rule's ink above the bars, in the column of each day.
TEST_F(ActivityExplorerTest, TheChartMarksOnlyAChosenDay)
{
    // The ink is later told from the light background, so the chart must be drawn in that look
    // whatever the desktop uses.
    const ChartPixels::AppearanceScope scope(Appearance::light);
    m_analysis.codexActivity = activity({ { "2026-03-05", 100 }, { "2026-03-06", 150 }, { "2026-03-07", 40 } });
    const ManualClock clock(kMarch7);
    // Makes a new explorer from the current state and returns the indexes of the days with a rule.
    // Since the view is made anew each time, a mark can't be left over from the choice before.
    const auto ruledDays = [&] {
        ModelActivityExplorer view({ ModelKind::codex(), m_analysis, 7, {}, true, clock, kFormat }, m_state);
        view.resize(900, 700);
        view.show();
        QCoreApplication::processEvents();
        // The lambda returns a value, and GoogleTest's `ASSERT` macros need a function returning
        // void. The missing chart is therefore reported with `EXPECT`, and the early return avoids
        // a null pointer.
        auto* chart = view.findChild<ChartView*>(QStringLiteral("tokenBars"));
        EXPECT_TRUE(chart);
        std::vector<int> ruled;
        if (!chart)
            return ruled;
        const QImage image = ChartPixels::render(*chart, 1);
        ChartPixels::keep(image, "token-bars-rule " + m_state.selectedDay.value_or("none"));
        const QRectF plot = chart->plotRect();
        const auto [low, high] = chart->xRange();
        // Above the tallest bar (150 of a scale past it): the rule alone inks there.
        const int from = int(plot.top()) + 2;
        // The strip covers the top 5% of the plot, less two pixels at its edge. In a plot 400
        // pixels high these are 18 rows.
        const int to = int(plot.top() + plot.height() * 0.05);
        for (int day = 0; day < 3; ++day) {
            // The same mapping as for the pressed bars, rounded to a pixel column. A thin line
            // centred there may be drawn in this column or the one to its left, so both are looked
            // at below.
            const int x = int(std::lround(plot.left() + (day - low) / (high - low) * plot.width()));
            int inked = 0;
            for (int y = from; y < to; ++y)
                inked += ChartPixels::inked(image, { x, y }, ChartPixels::background(Appearance::light), 60)
                    || ChartPixels::inked(image, { x - 1, y }, ChartPixels::background(Appearance::light), 60);
            // Every row of the strip has to be inked. A grid line crossing the strip colours a few
            // rows and is not taken for a rule.
            if (inked == to - from)
                ruled.push_back(day);
        }
        return ruled;
    };
    EXPECT_EQ(ruledDays(), std::vector<int> {}) << "a rule before any day was chosen";
    m_state.selectedDay = "2026-03-05";
    EXPECT_EQ(ruledDays(), std::vector<int> { 0 });
    m_state.selectedDay = "2026-02-01"; // outside the range: no bar to mark
    EXPECT_EQ(ruledDays(), std::vector<int> {});
}

// The range picker is 210 points wide and each segment shows its whole title: the title's ink
// spans its full drawn width and stays clear of the segment's edges.
TEST_F(ActivityExplorerTest, TheRangePickerIsItsWidthWithEveryTitleWhole)
{
    m_analysis.codexActivity = activity({ { "2026-03-06", 150 }, { "2026-03-07", 40 } });
    const ManualClock clock(kMarch7);
    ModelActivityExplorer view({ ModelKind::codex(), m_analysis, 7, {}, true, clock, kFormat }, m_state);
    view.resize(900, 700);
    view.show();
    QCoreApplication::processEvents();
    const auto pickers = view.findChildren<SegmentedPicker*>();
    // The explorer may hold several segmented pickers, so the right one is chosen by its
    // accessible name. Changing that name breaks this lookup.
    const auto found = std::ranges::find_if(
        pickers, [](const SegmentedPicker* picker) { return picker->accessibleName() == "Provider date range"; });
    ASSERT_NE(found, pickers.end());
    SegmentedPicker& picker = **found;
    EXPECT_EQ(picker.width(), 210);

    // The first and last columns of `area` (device pixels) that hold ink far from its ground, in
    // its middle rows; { -1, -1 } when there is none.
    const auto inkColumns = [](const QImage& image, const QRect& area, const QColor& ground) {
        // The first column is set once and the last moves on with each inked column, so the pair
        // ends up as the outer limits of the text. The top and bottom quarters are skipped to keep
        // horizontal borders from counting as ink.
        std::pair<int, int> columns { -1, -1 };
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top() + area.height() / 4; y <= area.bottom() - area.height() / 4; ++y)
                if (channelDistance(image.pixelColor(x, y), ground) > 90) {
                    columns = { columns.first < 0 ? x : columns.first, x };
                    break;
                }
        return columns;
    };
    // Paints at two device pixels per point. While painting, the ratio of 2 lets `draw` work in
    // points; it is set back to 1 afterwards, so the callers treat the image as plain pixels.
    const auto drawnAtTwice = [](const QSize& size, const QColor& ground, const std::function<void(QPainter&)>& draw) {
        QImage image(size * 2, QImage::Format_ARGB32);
        image.setDevicePixelRatio(2);
        image.fill(ground);
        QPainter painter(&image);
        draw(painter);
        painter.end();
        image.setDevicePixelRatio(1);
        return image;
    };
    // The image is filled with the window colour first because a widget need not paint all of its
    // area.
    const QImage image = drawnAtTwice(
        picker.size(), picker.palette().color(QPalette::Window), [&](QPainter& painter) { picker.render(&painter); });
    keepPixelShot(image, QStringLiteral("activity-range-picker"));
    for (const char* value : { "1", "7", "30" }) {
        const QAbstractButton* button = picker.button(value);
        ASSERT_TRUE(button);
        SCOPED_TRACE(button->text().toStdString());
        // Inside the segment's border, on its own fill.
        const QRect segment = QRect(button->geometry().topLeft() * 2, button->size() * 2).adjusted(3, 0, -3, 0);
        // The ground is sampled in the segment itself, near its leading edge and away from the
        // centred title, because the chosen segment may be filled differently from the others.
        const auto [left, right] = inkColumns(image, segment, image.pixelColor(segment.left() + 1, segment.top() + 4));
        ASSERT_GE(left, 0) << "no title drawn";
        // The whole title in the button's font, drawn alone on white.
        const QImage alone = drawnAtTwice(button->size(), Qt::white, [&](QPainter& painter) {
            painter.setFont(button->font());
            painter.setPen(Qt::black);
            painter.drawText(QRect(QPoint(0, 0), button->size()), Qt::AlignCenter, button->text());
        });
        const auto [aloneLeft, aloneRight] = inkColumns(alone, alone.rect(), Qt::white);
        // A shortened or clipped title spans fewer columns than the reference. Two device pixels
        // of slack, one point, allow for text that starts at another fraction of a pixel.
        EXPECT_GE(right - left, aloneRight - aloneLeft - 2) << "ink from " << left << " to " << right;
        EXPECT_GT(left, segment.left()) << "the title reaches the segment's leading edge";
        EXPECT_LT(right, segment.right()) << "the title reaches the segment's trailing edge";
    }
}

// The sort button belongs to the column header: its title in the header's caption type and
// secondary colour, like "Provider date" beside it, light and dark, at 1x and 2x.
TEST_F(ActivityExplorerTest, TheSortButtonIsDrawnAsTheHeadersCaption)
{
    m_analysis.codexActivity = activity({ { "2026-03-06", 150 }, { "2026-03-07", 40 } });
    const ManualClock clock(kMarch7);
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        ModelActivityExplorer view({ ModelKind::codex(), m_analysis, 7, {}, true, clock, kFormat }, m_state);
        view.resize(900, 700);
        view.show();
        QCoreApplication::processEvents();
        auto* sort = view.findChild<QAbstractButton*>(QStringLiteral("sortTokens"));
        ASSERT_TRUE(sort);
        // The arrow depends on the sort direction, and the state starts as descending. The text is
        // asserted because the reference below is drawn from it.
        ASSERT_EQ(sort->text(), QStringLiteral("Tokens ↓"));
        const auto drawn = StyledInk::of(*sort, look.ratio, QString::fromStdString("activity-sort " + look.name()));
        // The reference is a label with the button's own text and size, so any difference in ink
        // comes from the type style, the colour or the placement.
        const auto caption
            = StyledInk::ofLabel(sort->text(), TextStyle::caption, Tone::secondary, sort->size(), look.ratio);
        StyledInk::expectSameInk(drawn, caption, look.ratio);
    }
}

// Typed as a user types, key by key into the window on screen: each character lands in the search
// field although every keystroke redraws the list around it.
TEST_F(ActivityExplorerTest, TypingIntoTheSearchFieldKeepsItsFocusAndEveryCharacter)
{
    // The query typed below, 3-01, occurs in the first of these dates and in neither of the
    // others.
    m_analysis.codexActivity = activity({ { "2026-03-01", 150 }, { "2026-03-02", 40 }, { "2026-03-05", 7 } });
    const ManualClock clock(kMarch7);
    ModelActivityExplorer view({ ModelKind::codex(), m_analysis, 7, {}, true, clock, kFormat }, m_state);
    view.resize(900, 700);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.searchField()->setFocus(Qt::MouseFocusReason);
    const QString typed = QStringLiteral("3-01");
    // The keys go to the window, not to the field, so they reach whatever has the focus. If a
    // redraw took the focus away, the remaining characters would be missing; sending them to the
    // field directly would hide that.
    for (const QChar character : typed)
        QTest::keyClick(view.windowHandle(), character.toLatin1());
    EXPECT_EQ(view.searchField()->text(), typed);
    EXPECT_TRUE(view.searchField()->hasFocus());
    EXPECT_EQ(view.content().list.size(), 1u) << "the list narrowed to the date that matches";
}

// The desktop turning dark or light while the explorer is on screen: the reported dates and the
// product shares (their text, bars and the chosen row's tint) are drawn as an explorer built in the
// new appearance draws them.
TEST_F(ActivityExplorerTest, ALiveAppearanceSwitchRedrawsTheRowsAsAFreshExplorer)
{
    // Both providers' data is set at once, and the loop decides by the kind which of them the
    // explorer shows: reported dates for Codex, product shares for Claude.
    m_analysis.codexActivity = activity({ { "2026-03-01", 150 }, { "2026-03-02", 40 }, { "2026-03-05", 7 } });
    m_analysis.claudeProducts = ClaudeProductActivity { kMarch7 - Seconds(60), kMarch7 - Seconds(60),
        kMarch7 - Seconds(86'400), { { "code", "Claude Code", 60 }, { "chat", "Chat", 40 } }, true };
    const ManualClock clock(kMarch7);
    for (const auto& kind : { ModelKind::codex(), ModelKind::claude() })
        for (const Appearance to : { Appearance::dark, Appearance::light }) {
            const std::string name = "activity " + kind.rawValue + (to == Appearance::dark ? " to dark" : " to light");
            SCOPED_TRACE(name);
            // The builder makes an explorer from the same inputs and state whenever it is called,
            // so the appearance is the only thing that can make the pictures differ. Not a single
            // pixel may.
            EXPECT_EQ(
                ChartPixels::pixelsUnlikeFresh(
                    to, { 900, 700 },
                    [&] {
                        return std::make_unique<ModelActivityExplorer>(
                            ModelActivityExplorer::Inputs { kind, m_analysis, 7, {}, true, clock, kFormat }, m_state);
                    },
                    name),
                0);
        }
}

TEST_F(ActivityExplorerTest, ClaudeSharesAndEmptyStates)
{
    // Fetched a minute ago, but the figures themselves are 3'601 seconds old, one second past the
    // limit. The overdue line must therefore come from the second time, not from the first.
    m_analysis.claudeProducts
        = ClaudeProductActivity { kMarch7 - Seconds(60), kMarch7 - Seconds(3'601), kMarch7 - Seconds(86'400),
              { { "code", "Claude Code", 60 }, { "chat", "Chat", 39.6 }, { "other", "Other", 0.4 } }, true };
    auto content = build(ModelKind::claude());
    ASSERT_EQ(content.shown, ActivityExplorerContent::Case::claudeShares);
    // The shares cover a week fixed by the provider, so there is no range to pick even though the
    // days are passed to `build`.
    EXPECT_FALSE(content.rangePicker);
    EXPECT_TRUE(content.shares[0].highlighted);
    EXPECT_EQ(content.detailShare->id, "code");
    // 0.4 rounds to 0 and is still listed. The spoken label uses the rounded figure too, so text
    // and speech agree.
    EXPECT_EQ(content.shares[2].percentText, "0%");
    EXPECT_EQ(content.shares[2].accessibleLabel, "Other, 0 percent reported weekly share");
    EXPECT_EQ(content.detailLines.back().text, "Retained breakdown \u00b7 source update overdue")
        << "by as-of, not fetch";
    // A chosen product that the report no longer contains: the detail falls back to the first
    // share, but that row is not highlighted, because the user did not choose it.
    m_state.selectedProduct = "gone";
    content = build(ModelKind::claude());
    EXPECT_EQ(content.detailShare->id, "code");
    EXPECT_FALSE(content.shares[0].highlighted);

    // The product shares are still set, yet this second Claude account ends in the empty state. It
    // also has no footnote, whereas Codex keeps its own even when it has no activity.
    const auto account = build(ModelKind { "claude.team" });
    EXPECT_EQ(account.shown, ActivityExplorerContent::Case::empty);
    EXPECT_FALSE(account.footnote);
    EXPECT_EQ(build(ModelKind::gemini()).emptyDescription.rfind("Gemini\u2019s current connection", 0), 0u);
    EXPECT_EQ(build(ModelKind::codex()).shown, ActivityExplorerContent::Case::empty) << "no Codex activity";
    EXPECT_TRUE(build(ModelKind::codex()).footnote);
}

// Drawn, on a light and a dark window: the chosen share row is tinted with the desktop's accent
// (here a magenta no fixed colour matches), the share caption keeps to one line, and the empty
// state shows its symbol above the title.
TEST_F(ActivityExplorerTest, TheChosenRowTakesTheAccentTheCaptionOneLineTheEmptyStateItsSymbol)
{
    m_analysis.claudeProducts = ClaudeProductActivity { kMarch7 - Seconds(60), kMarch7 - Seconds(60),
        kMarch7 - Seconds(86'400), { { "code", "Claude Code", 60 }, { "chat", "Chat", 40 } }, true };
    const ManualClock clock(kMarch7);
    // Each pass of the loop derives its palette from this one, so the dark colours of one pass
    // can't leak into another, and it is restored at the end.
    const QPalette former = QApplication::palette();
    for (const bool isDark : { false, true }) {
        SCOPED_TRACE(isDark ? "dark" : "light");
        QPalette palette = former;
        if (isDark) {
            palette.setColor(QPalette::Window, QColor(30, 30, 32));
            palette.setColor(QPalette::WindowText, QColor(235, 235, 240));
        }
        // The palette must be in place before the explorer is made, so that the explorer is drawn
        // with this accent from the start.
        const QColor accent(200, 0, 200);
        palette.setColor(QPalette::Highlight, accent);
        QApplication::setPalette(palette);
        {
            ModelActivityExplorer view({ ModelKind::claude(), m_analysis, 7, {}, true, clock, kFormat }, m_state);
            view.resize(900, 700);
            view.show();
            QCoreApplication::processEvents();
            QAbstractButton* chosen = nullptr;
            // No product has been chosen, so the first share, Claude Code, is the row that carries
            // the tint.
            for (auto* button : view.findChildren<QAbstractButton*>())
                if (button->accessibleName().startsWith(QStringLiteral("Claude Code")))
                    chosen = button;
            ASSERT_NE(chosen, nullptr);
            // Sampled near the leading edge at half height, where the row's fill shows and no text
            // or bar should cover it.
            const QColor tint = chosen->grab().toImage().pixelColor(3, chosen->height() / 2);
            // The button alone is drawn over nothing: its fill is the accent itself, at a low opacity.
            EXPECT_NEAR(tint.red(), accent.red(), 8) << tint.name().toStdString();
            EXPECT_NEAR(tint.green(), accent.green(), 8) << tint.name().toStdString();
            EXPECT_NEAR(tint.blue(), accent.blue(), 8) << tint.name().toStdString();

            const QLabel* caption = nullptr;
            for (auto* label : view.findChildren<QLabel*>())
                if (label->text() == QStringLiteral("Reported weekly share"))
                    caption = label;
            ASSERT_NE(caption, nullptr);
            // Less than two line heights means that the caption has not wrapped. The width check
            // after it makes sure that the single line isn't cut off either.
            EXPECT_LT(caption->height(), 2 * caption->fontMetrics().height()) << "one line";
            EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()));
        }
        // Gemini has no activity to show, so the explorer goes to its empty state although the
        // analysis still holds Claude's products.
        ModelActivityExplorer empty({ ModelKind::gemini(), m_analysis, 7, {}, true, clock, kFormat }, m_state);
        empty.resize(900, 700);
        empty.show();
        QCoreApplication::processEvents();
        const auto* mark = empty.findChild<QLabel*>(QStringLiteral("chart.bar.doc.horizontal"));
        ASSERT_NE(mark, nullptr);
        const QImage symbol = mark->pixmap().toImage();
        // Counts the pixels that are more than half opaque. It works from alpha alone, so the same
        // check holds for a dark symbol on light and a light one on dark. An empty pixmap gives 0
        // and fails.
        int inked = 0;
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x)
                inked += symbol.pixelColor(x, y).alpha() > 128;
        EXPECT_GT(inked, 20) << "the symbol is drawn";
    }
    QApplication::setPalette(former);
}

TEST(TokenBarsTest, BarsRuleAndDayMarks)
{
    // The third key is not a date. Its row must still get a bar and an index, because the bars are
    // placed by their position in the list and not by their date.
    const std::vector<ReportedTokenDay> rows { { "2026-03-05", 800 }, { "2026-03-06", 12'000 }, { "bad", 1'500'000 } };
    auto chart = ModelTokenBars::content(rows, std::nullopt);
    ASSERT_EQ(chart.series.size(), 1u) << "no rule without a selection";
    EXPECT_EQ(chart.series[0].points.size(), 3u);
    EXPECT_EQ(chart.xTicks->front().second, "Mar 5");
    // The axis uses the same compact form as the rest of the page; a value below zero has no
    // meaning for tokens and gets an empty label.
    EXPECT_EQ(chart.valueText(1'500'000), "1.50M");
    EXPECT_EQ(chart.valueText(-1), "");
    chart = ModelTokenBars::content(rows, "2026-03-06");
    // A selected day adds the rule as a second series. Its x is 1, the index of 6 March among the
    // rows.
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_EQ(chart.series[1].points[0].x, 1);
    // A place on the axis belongs to the nearest row: 1.8 rounds to 2, the third row. With no rows
    // there is nothing to return, so the result is empty.
    EXPECT_EQ(*ModelTokenBars::dayAt(rows, 1.8), "bad");
    EXPECT_FALSE(ModelTokenBars::dayAt({}, 0));
}

// The marks of the token axis reach the tallest day: the top grid line is drawn at or above the top
// of its bar, which no round mark below it (8M for 9.02M tokens) may be.
TEST(TokenBarsTest, GridReachesTheTallestDay)
{
    const std::vector<ReportedTokenDay> rows { { "2026-03-05", 2'000'000 }, { "2026-03-06", 9'020'000 } };
    const ChartContent content = ModelTokenBars::content(rows, std::nullopt);
    for (const ChartPixels::Look& look : ChartPixels::kLooks) {
        // Both are pixel rows counted from the top, so the smaller number is the higher one.
        // Negative values are ruled out first, as they can't be places in the image and would make
        // the comparison meaningless.
        const auto [gridTop, barTop]
            = ChartPixels::barAgainstGrid(content, QSize(400, 185), look, 1, "token-bars-grid");
        ASSERT_GE(gridTop, 0) << look.name();
        ASSERT_GE(barTop, 0) << look.name();
        EXPECT_LE(gridTop, barTop) << look.name() << ": the top grid line lies below the bar's top";
    }
}

// Assistive technology finds each bar under the chart, oldest first: its day key, then its count
// grouped in the locale's way.
TEST(TokenBarsTest, EachBarIsAnElementWithItsGroupedCount)
{
    const std::vector<ReportedTokenDay> rows { { "2026-03-05", 800 }, { "2026-03-06", 1'234'567 }, { "bad", 0 } };
    ChartView chart;
    chart.resize(400, 185);
    // A day is selected here, so the content has a second series for the rule. The spoken list
    // must still hold just the three bars.
    chart.setContent(ModelTokenBars::content(rows, "2026-03-06", QLocale(QLocale::English, QLocale::UnitedStates)));
    using Spoken = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ChartElements::spoken(chart),
        (Spoken { { "2026-03-05", "800 reported tokens" }, { "2026-03-06", "1,234,567 reported tokens" },
            { "bad", "0 reported tokens" } }));
    // New content replaces the elements, and the separator follows the locale passed in: a comma
    // in US English, a dot in German. The word "tokens" is not translated.
    chart.setContent(ModelTokenBars::content(rows, std::nullopt, QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(ChartElements::spoken(chart)[1].second, "1.234.567 reported tokens");
    // A single token is read in the singular.
    chart.setContent(ModelTokenBars::content({ { "2026-03-07", 1 } }, std::nullopt));
    EXPECT_EQ(ChartElements::spoken(chart), (Spoken { { "2026-03-07", "1 reported token" } }));
    // Content without rows must also remove the element of the single bar shown just before.
    chart.setContent(ModelTokenBars::content({}, std::nullopt));
    EXPECT_TRUE(ChartElements::spoken(chart).empty());
}

} // namespace
} // namespace tallyvane
