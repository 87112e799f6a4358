/*
 * Assembles a provider's page from named sections. A helper for each section returns a signature,
 * a function that builds the widget and, for all but the header, one that puts new figures into
 * the widget already shown. Whatever must lead to a new widget belongs in the signature; whatever
 * can change in place belongs in the update function. Filling a page places the sections in order
 * and then finishes the column, and building is the same step on a new column. Several callbacks
 * hold the insights and the context by reference, so both must live for as long as the column may
 * call them.
 */
#include "Tallyvane/Models/Page/ModelProviderPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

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
    // The colour is passed as a function, so it is worked out when called and not fixed here.
    if (!insights.isFresh())
        TextStyles::applyColor(*status, [] { return textColor(SystemColor::orange); });
    layout->addWidget(status);
    return box;
}

QWidget* cards(const ModelInsights& insights, const ModelPageContext& context)
{
    auto* box = new QWidget;
    const bool row = context.width >= ModelPageContext::kCardRowWidth;
    // The cast gives both branches one common type; the two layout classes do not convert to each
    // other.
    QBoxLayout* layout = row ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(row ? 12 : 10);
    for (auto* card : insightCardList(ModelInsightTexts::detailLines(insights, context.now, context.format), box)) {
        // Each answer is one short line; kept whole, a card is never squeezed into cut-off lines.
        card->detailLabel()->setWordWrap(false);
        // Equal stretch shares the width among the cards in a row; stacked cards are centred
        // instead.
        layout->addWidget(card, 1, row ? Qt::AlignTop : Qt::AlignHCenter);
    }
    return box;
}

QColor insightsColor(const ModelInsights& insights)
{
    return MeterChartStyle::providerColor(insights.kind.rawValue);
}

SectionColumn::Section headerSection(const ModelInsights& insights, const ModelPageContext& context)
{
    // The header has no update function, so everything it shows must be in the signature: the
    // name, the status line and the freshness that decides the status colour. A change in any of
    // them builds it again.
    SectionSignature signature;
    signature.add(insights.kind.displayName())
        .add(ModelInsightTexts::statusLine(insights, context.now, context.format))
        .add(insights.isFresh());
    return { signature.take(), [&insights, &context] { return header(insights, context); } };
}

SectionColumn::Section cardsSection(const ModelInsights& insights, const ModelPageContext& context)
{
    // The cards are identified by their questions: new answers to the same questions show in the
    // same cards.
    auto answers = ModelInsightTexts::detailLines(insights, context.now, context.format);
    SectionSignature signature;
    // The direction of the layout is settled when the box is built, so crossing the card row width
    // needs a new box.
    signature.add(context.width >= ModelPageContext::kCardRowWidth);
    for (const auto& answer : answers)
        signature.add(answer.id());
    // The answers are moved into the update function only after their ids are in the signature.
    // The build function works out its own lines from the insights.
    return { signature.take(), [&insights, &context] { return cards(insights, context); },
        [answers = std::move(answers)](QWidget& box) {
            // The search stays at direct children because the cards are made with this box as
            // their parent; their order is expected to match that of the answers.
            const auto shown = box.findChildren<InsightCard*>(Qt::FindDirectChildrenOnly);
            showAnswersInCards({ shown.begin(), shown.end() }, answers);
        } };
}

SectionColumn::Section cycleSection(const ModelInsights& insights, const ModelPageContext& context)
{
    const auto subtitle = cycleSubtitle(insights, context.format);
    const std::string info = cycleInfo(insights);
    // The chart holds its own copy of the insights, and both callbacks share that one value, so
    // neither depends on the caller's insights.
    const auto chart = std::make_shared<const ModelCycleChart>(insights, context.format);
    SectionSignature signature;
    // Whether there is a subtitle is added on its own, because a missing one would otherwise look
    // like an empty one. The readings are left out on purpose: new ones go to the existing chart
    // view, while a new cycle start changes the subtitle and builds the section again.
    signature.add(subtitle.has_value()).add(subtitle.value_or("")).add(info);
    return { signature.take(),
        [subtitle, info, chart] {
            return new InsightSection(QStringLiteral("This weekly cycle"),
                subtitle ? std::optional(qs(*subtitle)) : std::nullopt, qs(info), new CycleChartView(*chart));
        },
        [chart](QWidget& section) { section.findChild<CycleChartView*>()->setChart(*chart); } };
}

SectionColumn::Section pastCyclesSection(const ModelInsights& insights, const ModelPageContext& context)
{
    const std::string info = pastCyclesInfo(insights);
    // Only the explanation and the colour force a new section. New or changed cycles reach the
    // existing view as a fresh chart value.
    return { SectionSignature().add(info).add(insightsColor(insights).rgba64().toArgb32()).take(),
        [info, &insights, &context] {
            return new InsightSection(QStringLiteral("Past cycles"), QStringLiteral("Peak % of weekly allowance"),
                qs(info), new PastCyclesChartView(ModelPastCyclesChart(insights, context.format), context.calendar));
        },
        [&insights, &context](QWidget& section) {
            section.findChild<PastCyclesChartView*>()->setChart(ModelPastCyclesChart(insights, context.format));
        } };
}

QWidget* timingContent(const UsageTiming& timing, const ModelInsights& insights, const ModelPageContext& context)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // This early return leaves the section without a chart view, one of the two cases the update
    // function of the timing section has to allow for; data that does not come from the ledger is
    // the other.
    if (!timing.hasData()) {
        auto* empty = styled("No usage in 30 days", TextStyle::body, Tone::secondary, content);
        empty->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(empty);
        return content;
    }
    const QColor color = insightsColor(insights);
    // The heat map may ask for its texts after this function has returned, so the function it is
    // given holds its own copy of the timing.
    layout->addWidget(new ModelUsageHeatmap(
        timing.grid, color, [timing](double value) { return timing.unitText(value); }, content));
    if (timing.fromLedger) {
        layout->addWidget(styled("Tokens per day", TextStyle::body, Tone::secondary, content));
        auto* chart = new ChartView(content);
        chart->setCalendar(context.calendar);
        // One series over 30 days, the same span that the empty text names.
        const ModelDailyBars bars { { { timing.toolName, color, timing.dailyTokens } }, 30 };
        chart->setContent(bars.content(context.now, context.calendar, context.format));
        chart->setFixedHeight(int(bars.height));
        layout->addWidget(chart);
    }
    return content;
}

// The heat map stays while its figures do; the daily bars follow `now` in place.
SectionColumn::Section usageTimingSection(const ModelInsights& insights, const ModelPageContext& context)
{
    const auto timing = UsageTiming::make(insights, context.calendar, context.intervalSeconds);
    SectionSignature signature;
    // Every figure of the heat map and every daily count goes into the signature, so a change in
    // any of them builds the section again. That leaves the update function with one task: moving
    // the bars along with the present moment.
    signature.add(timing.fromLedger).add(timing.toolName).add(timing.subtitle()).add(timing.info());
    signature.add(insightsColor(insights).rgba64().toArgb32());
    for (const auto& day : timing.grid)
        for (const double value : day)
            signature.add(value);
    // The day is added along with its count, so equal counts on different days give different
    // signatures.
    for (const auto& [day, tokens] : timing.dailyTokens)
        signature.add(unixSeconds(day)).add(tokens);
    return { signature.take(),
        [timing, &insights, &context] {
            return new InsightSection(QStringLiteral("When you use it"), qs(timing.subtitle()), qs(timing.info()),
                timingContent(timing, insights, context));
        },
        [timing, &insights, &context](QWidget& section) {
            // There is a chart only when the timing has data and comes from the ledger; otherwise
            // nothing needs to follow the clock.
            if (auto* chart = section.findChild<ChartView*>()) {
                // The counts are the same as when the section was built, but the 30 days are taken
                // from the new present, so after midnight the bars move on by one day.
                const ModelDailyBars bars { { { timing.toolName, insightsColor(insights), timing.dailyTokens } }, 30 };
                chart->setContent(bars.content(context.now, context.calendar, context.format));
            }
        } };
}

SectionColumn::Section comingUpSection(const ModelPageContext& context)
{
    // Always the same shape: its rows take new times and countdowns in place.
    return { std::string("comingUp"),
        [&context] { return ModelComingUp::section(context, QStringLiteral("All providers")); },
        [&context](QWidget& section) { ModelComingUp::refresh(section, context); } };
}

// When it is used beside the coming resets; each side kept or built again on its own.
SectionColumn::Section timingBesideComingUp(const ModelInsights& insights, const ModelPageContext& context)
{
    // Building and updating both run this, so the inner columns always go through the same placing
    // and finishing. It is copied into the two callbacks but still refers to the caller's insights
    // and context.
    const auto fillSides = [&](SectionColumn& main, SectionColumn& side) {
        main.place("timing", usageTimingSection(insights, context));
        main.finish();
        side.place("comingUp", comingUpSection(context));
        side.finish();
    };
    const bool row = context.width >= ModelPageContext::kSideBySideWidth;
    // The signature covers only the shape of the pair; the contents have signatures of their own
    // inside the columns. The side width is cut to whole points: 860 and 861 both give 309 and
    // keep the pair, 862 gives 310 and builds it again.
    return { SectionSignature().add(row).add(int(context.sideWidth())).take(),
        [fillSides, &context] {
            // Both columns have the same type, so the update function can tell them apart only by
            // these object names; they must match the names it looks up.
            auto* main = new SectionColumn(0, false);
            main->setObjectName(QStringLiteral("timingColumn"));
            auto* side = new SectionColumn(0, false);
            side->setObjectName(QStringLiteral("comingUpColumn"));
            fillSides(*main, *side);
            return placeBeside(main, side, context);
        },
        [fillSides](QWidget& pair) {
            fillSides(*pair.findChild<SectionColumn*>(QStringLiteral("timingColumn")),
                *pair.findChild<SectionColumn*>(QStringLiteral("comingUpColumn")));
        } };
}

} // namespace

bool showsCycle(const ModelInsights& insights)
{
    // Past cycles alone are enough, so the chart can appear while no current cycle is known.
    return insights.current || !insights.past.empty();
}

bool showsPastCycles(const ModelInsights& insights)
{
    // The current cycle is not counted: one past cycle beside a current one does not bring up the
    // section.
    return insights.past.size() >= 2;
}

std::optional<std::string> cycleSubtitle(const ModelInsights& insights, const ModelTimeFormat& format)
{
    // Without a current cycle there is no range to name, and the section is built with no
    // subtitle.
    if (!insights.current)
        return std::nullopt;
    return format.weekdayDateTime(insights.current->start) + " → "
        + format.weekdayDateTime(roundedToMinute(insights.current->reset));
}

std::string cycleInfo(const ModelInsights& insights)
{
    std::string info = "Bold line: this cycle’s weekly allowance readings.";
    if (!insights.past.empty()) {
        info += " Faint lines: your previous cycles, aligned to their start";
        // The sentence on previous cycles is left open above and closed here, either by naming the
        // local log, when the ledger holds rates, or by a plain full stop.
        if (insights.ledger && !insights.ledger->sortedRates().empty())
            info
                += ", including the rate limits " + insights.kind.displayName() + " records in your local session log.";
        else
            info += ".";
    }
    // There are three outcomes: no projection adds nothing, a projection with a value at the reset
    // explains the wedge, and one without a value says when it will appear.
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

// Runs for a new page and for a redraw of an existing one. The names are the keys by which a
// section is recognised from one run to the next, so renaming one cuts it off from the widget
// already shown.
void fill(SectionColumn& page, const ModelInsights& insights, const ModelPageContext& context,
    const WhereItWentFactory& whereItWent, const FootFactory& foot)
{
    page.place("header", headerSection(insights, context));
    page.place("cards", cardsSection(insights, context));
    if (showsCycle(insights))
        page.place("cycle", cycleSection(insights, context));
    // Gemini gets the coming resets straight on the page; for the others they sit in the side
    // column of the timing pair.
    if (insights.kind == ModelKind::gemini()) {
        page.place("comingUp", comingUpSection(context));
    } else {
        page.place("timing", timingBesideComingUp(insights, context));
        if (showsPastCycles(insights))
            page.place("pastCycles", pastCyclesSection(insights, context));
        // Only the Codex and Claude kinds themselves read a tool's log; further accounts do not.
        if (const auto tool = insights.localTool(); tool && whereItWent)
            page.place("whereItWent", whereItWent(*tool, insights));
    }
    // This factory is optional, like the one for where the usage went: an empty one simply leaves
    // its section out.
    if (foot)
        page.place("foot", foot(insights));
    // Must follow the last placed section, since it closes the run for the whole page.
    page.finish();
}

SectionColumn* build(const ModelInsights& insights, const ModelPageContext& context,
    const WhereItWentFactory& whereItWent, const FootFactory& foot)
{
    // The page is returned without a parent, so it belongs to the caller until it is placed.
    auto* page = new SectionColumn(14, true);
    fill(*page, insights, context, whereItWent, foot);
    return page;
}

} // namespace tallyvane::ModelProviderPage
