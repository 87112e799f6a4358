#include "Tallyvane/Models/Page/ModelProviderPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Models/ModelInsightTexts.h"
#include "Tallyvane/Models/Page/CycleChartViews.h"
#include "Tallyvane/Models/Page/ModelComingUp.h"
#include "Tallyvane/Models/Page/ModelDailyBars.h"
#include "Tallyvane/Models/Page/ModelUsageHeatmap.h"
#include "Tallyvane/Models/Page/UsageTiming.h"

namespace tallyvane::ModelProviderPage {

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

QLabel* styled(
    const std::string& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* label = TextStyles::plainLabel(qs(text), parent);
    TextStyles::apply(*label, style, tone, weight);
    label->setWordWrap(true);
    return label;
}

QWidget* header(const ModelInsights& insights, const ModelPageContext& context)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(styled(insights.kind.displayName(), TextStyle::title2, Tone::primary, box, QFont::DemiBold));
    auto* status = styled(
        ModelInsightTexts::statusLine(insights, context.now, context.format), TextStyle::caption, Tone::secondary, box);
    if (!insights.isFresh())
        TextStyles::applyColor(*status, systemColor(SystemColor::orange));
    layout->addWidget(status);
    return box;
}

QWidget* cards(const ModelInsights& insights, const ModelPageContext& context)
{
    auto* box = new QWidget;
    const bool row = context.width >= ModelPageContext::kCardRowWidth;
    QBoxLayout* layout = row ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(row ? 12 : 10);
    for (const auto& answer : ModelInsightTexts::detailLines(insights, context.now, context.format)) {
        auto* card = new InsightCard(answer, box);
        // Each answer is one short line; kept whole, a card is never squeezed into cut-off lines.
        card->headlineLabel()->setWordWrap(false);
        card->detailLabel()->setWordWrap(false);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        layout->addWidget(card, 1, row ? Qt::AlignTop : Qt::AlignHCenter);
    }
    return box;
}

QWidget* usageTimingSection(const ModelInsights& insights, const ModelPageContext& context)
{
    const auto timing = UsageTiming::make(insights, context.calendar, context.intervalSeconds);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!timing.hasData()) {
        auto* empty = styled("No usage in 30 days", TextStyle::body, Tone::secondary, content);
        empty->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(empty);
    } else {
        const QColor color = MeterChartStyle::providerColor(insights.kind.rawValue);
        layout->addWidget(new ModelUsageHeatmap(
            timing.grid, color, [timing](double value) { return timing.unitText(value); }, content));
        if (timing.fromLedger) {
            layout->addWidget(styled("Tokens per day", TextStyle::body, Tone::secondary, content));
            const ModelDailyBars bars { { { timing.toolName, color, timing.dailyTokens } }, 30 };
            auto* chart = new ChartView(content);
            chart->setCalendar(context.calendar);
            chart->setContent(bars.content(context.now, context.calendar, context.format));
            chart->setFixedHeight(int(bars.height));
            layout->addWidget(chart);
        }
    }
    return new InsightSection(QStringLiteral("When you use it"), qs(timing.subtitle()), qs(timing.info()), content);
}

} // namespace

bool showsCycle(const ModelInsights& insights)
{
    return insights.current || !insights.past.empty();
}

bool showsPastCycles(const ModelInsights& insights)
{
    return insights.past.size() >= 2;
}

std::optional<std::string> cycleSubtitle(const ModelInsights& insights, const ModelTimeFormat& format)
{
    if (!insights.current)
        return std::nullopt;
    return format.weekdayDateTime(insights.current->start) + " → " + format.weekdayDateTime(insights.current->reset);
}

std::string cycleInfo(const ModelInsights& insights)
{
    std::string info = "Bold line: this cycle’s weekly allowance readings.";
    if (!insights.past.empty()) {
        info += " Faint lines: your previous cycles, aligned to their start";
        if (insights.ledger && !insights.ledger->sortedRates().empty())
            info
                += ", including the rate limits " + insights.kind.displayName() + " records in your local session log.";
        else
            info += ".";
    }
    if (insights.projection) {
        if (insights.projection->highestAtReset())
            info += " Shaded wedge: where the line ends at reset if you keep your recent pace (last 24 hours) or this "
                    "cycle’s average pace. It is a straight-line extrapolation, not a prediction of your work.";
        else
            info += " A projection appears once about 12 hours of the cycle have passed.";
    }
    return info;
}

std::string pastCyclesInfo(const ModelInsights& insights)
{
    const std::string name = insights.kind.displayName();
    return "Peak used percentage in each weekly cycle. Bar width is how long the cycle lasted. A cycle restarted early "
           "when "
        + name
        + " began a new weekly window before the previous one’s scheduled reset. Readings come from the app and, where "
          "connected, from "
        + name + "’s local log.";
}

QWidget* build(const ModelInsights& insights, const ModelPageContext& context, const WhereItWentFactory& whereItWent,
    const FootFactory& foot)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(header(insights, context));
    layout->addWidget(cards(insights, context));
    if (showsCycle(insights)) {
        const auto subtitle = cycleSubtitle(insights, context.format);
        layout->addWidget(new InsightSection(QStringLiteral("This weekly cycle"),
            subtitle ? std::optional(qs(*subtitle)) : std::nullopt, qs(cycleInfo(insights)),
            new CycleChartView(ModelCycleChart(insights, context.format))));
    }
    const auto comingUp = [&] { return ModelComingUp::section(context, QStringLiteral("All providers")); };
    if (insights.kind == ModelKind::gemini()) {
        layout->addWidget(comingUp());
    } else {
        layout->addWidget(placeBeside(usageTimingSection(insights, context), comingUp(), context));
        if (showsPastCycles(insights))
            layout->addWidget(new InsightSection(QStringLiteral("Past cycles"),
                QStringLiteral("Peak % of weekly allowance"), qs(pastCyclesInfo(insights)),
                new PastCyclesChartView(ModelPastCyclesChart(insights, context.format), context.calendar)));
        // Only the Codex and Claude kinds themselves read a tool's log; further accounts do not.
        if (const auto tool = insights.localTool(); tool && whereItWent)
            layout->addWidget(whereItWent(*tool, insights));
    }
    if (foot)
        layout->addWidget(foot(insights));
    layout->addStretch(1);
    return page;
}

} // namespace tallyvane::ModelProviderPage
