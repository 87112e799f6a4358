#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "MeterCore/Clock.h"
#include "Tallyvane/Models/Analysis/AnalysisSections.h"
#include "Tallyvane/Models/Analysis/ModelActivityExplorer.h"
#include "Tallyvane/Models/Analysis/ModelUsageDrivers.h"
#include "Tallyvane/TestSupport/AccessibleTree.h"

namespace tallyvane {
namespace {

const Date kReportedAt = dateFromUnixSeconds(1'772'877'600);

ModelAccountAnalysis claudeShares()
{
    ModelAccountAnalysis analysis;
    analysis.claudeProducts = ClaudeProductActivity { kReportedAt, kReportedAt, kReportedAt - Seconds(86'400),
        { { "code", "Claude Code", 60 }, { "chat", "Chat", 40 } }, true };
    return analysis;
}

struct RowCase {
    const char* where;
    std::function<void(QWidget& page)> build;
    AccessibleTree::OneElement group;
};

// The analysis page's rows that are read as one: the name once, none of the row's texts again, no
// children (a row that is a button keeps its own press).
TEST(AnalysisRowsAccessibility, EachRowIsReadAsOneElement)
{
    static ActivityExplorerState state;
    static const ManualClock clock(kReportedAt);
    const std::vector<RowCase> cases {
        { "current window",
            [](QWidget& page) {
                auto* inspector = new ObservationInspector(&page);
                InspectorContent content;
                content.headline = "Codex \u00b7 now";
                content.windows = { { "w", "5-hour window", "42% used", 41.6, "Resets in 2 h" } };
                inspector->setContent(content, MeterChartStyle::codex());
            },
            { QStringLiteral("5-hour window, 42% used, Resets in 2 h"), {},
                { QStringLiteral("5-hour window"), QStringLiteral("42% used"), QStringLiteral("Resets in 2 h") } } },
        { "Claude share in the summary",
            [](QWidget& page) {
                UsageDriversContent content;
                content.variant = UsageDriversContent::Variant::claude;
                content.shares = { { "chat", "Chat", "40%", 40 } };
                new ModelUsageDrivers(
                    content, ModelKind::claude(), false, [] {}, &page);
            },
            { QStringLiteral("Chat, 40%"), {}, { QStringLiteral("Chat"), QStringLiteral("40%") } } },
        { "Claude share in the explorer",
            [](QWidget& page) {
                new ModelActivityExplorer(
                    { ModelKind::claude(), claudeShares(), 7, {}, true, clock, {} }, state, &page);
            },
            { QStringLiteral("Chat, 40 percent reported weekly share"), {},
                { QStringLiteral("Chat"), QStringLiteral("40%") } } },
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.where);
        QWidget page;
        c.build(page);
        page.resize(900, 700);
        for (auto* child : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->resize(page.size());
        page.show();
        QApplication::processEvents();
        const QStringList faults = AccessibleTree::faults(page, c.group);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString() << "\n"
                                      << AccessibleTree::dump(page).toStdString();
    }
}

// A screen reader meets the observation inspector as it is drawn, top to bottom and left to right:
// the headline, the current windows, the reading's quality, then the selected observation and the
// advice. The windows' blocks come and go with the readings, also after the pane was made.
TEST(AnalysisRowsAccessibility, TheInspectorIsMetInTheOrderItIsDrawn)
{
    InspectorContent content;
    content.headline = "Codex \u00b7 now";
    content.quality = "Fresh reading";
    content.observation = InspectorContent::Observation { "Mar 7, 9:00 AM", "42.0%", "+3.5 pp" };
    content.codexDetails = true;
    content.availableResets = "2";
    content.detailsChecked = "Allowance details checked Mar 7, 9:00 AM";
    const InspectorContent::WindowRow fiveHours { "a", "5-hour window", "42% used", 41.6, "Resets in 2 h" };
    const InspectorContent::WindowRow week { "b", "7-day window", "12% used", 12, "Resets Tue 3:41 PM" };
    for (const auto& windows : std::vector<std::vector<InspectorContent::WindowRow>> {
             { fiveHours }, { fiveHours, week }, { week, fiveHours } }) {
        SCOPED_TRACE(windows.size());
        ObservationInspector inspector;
        inspector.resize(220, 900);
        inspector.show();
        // The first content and then the next, as readings arrive.
        for (const auto& shown : { std::vector { windows.front() }, windows }) {
            content.windows = shown;
            inspector.setContent(content, MeterChartStyle::codex());
            QApplication::processEvents();
            const QStringList faults = AccessibleTree::outOfDrawnOrder(inspector);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString() << "\n"
                                          << AccessibleTree::dump(inspector).toStdString();
        }
        EXPECT_EQ(
            AccessibleTree::named(inspector, QStringLiteral("5-hour window, 42% used, Resets in 2 h")).size(), 1u);
    }
}

// The usage summary is met as it is drawn: the header, the totals, the largest day, then the
// captions that say what the figures are not. The totals come and go with the provider's report,
// so they are also checked when they arrive after the summary was made, and again after a spell
// hidden.
TEST(AnalysisRowsAccessibility, TheUsageSummaryIsMetInTheOrderItIsDrawn)
{
    UsageDriversContent codex;
    codex.variant = UsageDriversContent::Variant::codex;
    codex.days = { { "2026-03-06", 920'800 }, { "2026-03-07", 3'769'200 } };
    codex.total = "4.69M";
    codex.totalCaption = "tokens across 2 reported dates";
    codex.largest = "Largest reported day: 2026-03-07 \u00b7 3.77M tokens";
    codex.notes = { { "Provider account activity, not local project attribution or allowance consumption. "
                      "Fetched Mar 7, 2026, 10:00 AM",
                        false, false },
        { "Retained activity \u00b7 refresh is overdue.", true, false } };
    UsageDriversContent claude;
    claude.variant = UsageDriversContent::Variant::claude;
    claude.shares = { { "chat", "Chat", "40%", 40 } };
    claude.notes = { { "Source as of Mar 7, 2026, 10:00 AM", false, false } };
    struct OrderCase {
        const char* where;
        std::vector<UsageDriversContent> contents;
        bool compact;
    };
    const std::vector<OrderCase> cases {
        { "compact", { codex }, true },
        { "full, with the chart", { codex }, false },
        { "the report arrives later", { claude, codex }, true },
        { "shown again", { codex, claude, codex }, true },
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.where);
        const auto kindOf = [](const UsageDriversContent& content) {
            return content.variant == UsageDriversContent::Variant::codex ? ModelKind::codex() : ModelKind::claude();
        };
        ModelUsageDrivers view(c.contents.front(), kindOf(c.contents.front()), c.compact, [] {});
        view.resize(900, 400);
        view.show();
        QApplication::processEvents();
        for (std::size_t i = 1; i < c.contents.size(); ++i) {
            view.setContent(c.contents[i], kindOf(c.contents[i]));
            QApplication::processEvents();
        }
        const auto& last = c.contents.back();
        const QStringList faults = AccessibleTree::outOfDrawnOrder(view);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString() << "\n"
                                      << AccessibleTree::dump(view).toStdString();
        for (const std::string& shown : { last.total, last.largest, last.notes.front().text })
            EXPECT_EQ(AccessibleTree::named(view, QString::fromStdString(shown)).size(), 1u) << shown;
    }
}

} // namespace
} // namespace tallyvane
