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

} // namespace
} // namespace tallyvane
