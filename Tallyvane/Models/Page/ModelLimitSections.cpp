/*
 * Builds the row of capacity cards and the foot of a provider page, and updates either in place
 * when the caller hands back the widget of an earlier call. Recorded rows are narrowed to one
 * provider first, then given to the cards and the plots; the capacity summary and the limit
 * history share one gap threshold. Parts of a kept widget are found again by their type, so it
 * must be one that the same function built. The open state and the page of the reading details
 * live with the caller and are written from signal handlers.
 */
#include "Tallyvane/Models/Page/ModelLimitSections.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Models/Plots/ModelCapacityCardView.h"
#include "Tallyvane/Models/Plots/ModelReadingDetailsView.h"
#include "Tallyvane/Models/Plots/ModelResetPatternsView.h"
#include "Tallyvane/Models/Plots/ModelUsageHistoryView.h"
#include "Tallyvane/Models/Plots/ProviderRows.h"

namespace tallyvane::ModelLimitSections {

namespace {

// 7 × 86,400 s; the section's "Last 7 days" subtitle states the same span, so the two change
// together.
constexpr double kLimitHistorySeconds = 604'800;
constexpr int kCapacityColumns = 4;

// The handlers below keep a reference to the state, so it must outlive the returned widget. Both
// use the details view as their context object, which ends the connections when that view is
// destroyed.
QWidget* readingDetails(
    const ModelInsights& insights, const ModelPageContext& context, const Sources& sources, FootState& state)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* toggle = new DisclosureButton(QStringLiteral("Reading details and service status"), box);
    toggle->setTitles(toggle->text(), toggle->text(), true);
    toggle->setFont(TextStyles::font(TextStyle::callout));
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    auto* details
        = new ModelReadingDetailsView({ insights.kind, context.calendar, ClockText::localeHourCycle(), context.format },
            { sources.readings, sources.recorded, sources.journal }, box);
    // The remembered page is shown before the picker is connected, so restoring it does not go
    // through the handler that stores it.
    details->showPage(state.detailsPage);
    QObject::connect(details->picker(), &SegmentedPicker::picked, details,
        [&state](const std::string& page) { state.detailsPage = page; });
    // The view and the button are both set from the stored flag here, because the handler that
    // keeps them in step is connected only afterwards.
    details->setVisible(state.detailsOpen);
    toggle->setExpanded(state.detailsOpen);
    QObject::connect(toggle, &DisclosureButton::expandedChanged, details, [details, &state](bool open) {
        state.detailsOpen = open;
        details->setVisible(open);
    });
    layout->addWidget(details);
    return box;
}

} // namespace

double maximumGap(const ModelPageContext& context)
{
    // The default interval of 180 s gives 540, raised to 600; an interval of 300 s gives 900.
    return std::max(3.0 * double(context.intervalSeconds), 600.0);
}

ModelCapacityItem capacityItem(
    const ModelInsights& insights, const UsageRecorder::RowList& recorded, const ModelPageContext& context)
{
    const auto rows = ProviderRows::latestFetch(recorded, insights.kind);
    auto summary = QuotaHistory::capacitySummary(rows, insights.enabled && insights.connected, context.now,
        ProviderRows::earlierWindows(recorded, insights.kind), maximumGap(context));
    // The wording depends only on whether the newest fetch has rows, not on how old they are.
    std::string quality = rows.empty() ? "No reading yet" : "The last reading is not current";
    return { insights.kind, std::move(summary), insights.enabled, insights.connected, std::move(quality) };
}

QWidget* capacityRow(const ModelPageContext& context, const UsageRecorder::RowList& recorded,
    const std::function<void(const ModelKind&)>& open, QWidget* kept)
{
    // A new row has no parent, so it belongs to the caller until it is placed in a layout.
    QWidget* row = kept ? kept : new QWidget;
    auto* grid = qobject_cast<QGridLayout*>(row->layout());
    if (!grid) {
        grid = new QGridLayout(row);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(10);
    }
    // These come in child order. The restacking at the end keeps that order equal to the displayed
    // one, which is what lets the comparison below recognise an unchanged row.
    const auto held = row->findChildren<ModelCapacityCardView*>(Qt::FindDirectChildrenOnly);
    std::vector<ModelCapacityCardView*> cards;
    for (const auto& insights : context.all) {
        if (!insights.enabled)
            continue;
        // The press handler runs long after this loop, so it takes a copy of the kind instead of a
        // reference into the context.
        const ModelKind kind = insights.kind;
        ModelCapacityButton card { capacityItem(insights, recorded, context), false, context.now,
            [open, kind] { open(kind); }, context.format };
        const auto same = std::ranges::find_if(held, [&](auto* each) { return each->card().item.kind == kind; });
        if (same != held.end()) {
            (*same)->setCard(std::move(card));
            cards.push_back(*same);
        } else {
            // The new card is a child of the row from here on, but has no grid cell until the
            // placing loop below.
            cards.push_back(new ModelCapacityCardView(std::move(card), row));
        }
    }
    // The same pointers in the same order mean the same providers, already in their cells, so the
    // layout is left alone; a new, dropped or moved card fails the test.
    if (std::ranges::equal(cards, held))
        return row;
    // A provider came or went: the kept cards move to their new places.
    for (auto* card : held)
        if (std::ranges::find(cards, card) == cards.end())
            delete card;
    // This empties the cells but leaves the cards as children of the row, so they keep their state
    // while they move.
    for (auto* card : cards)
        grid->removeWidget(card);
    for (std::size_t index = 0; index < cards.size(); ++index) {
        // With four columns, index 5 lands in row 1, column 1.
        grid->addWidget(cards[index], int(index) / kCapacityColumns, int(index) % kCapacityColumns, Qt::AlignTop);
        // A card added to a row already on screen is shown at once; in a row not yet visible the
        // cards appear together with it.
        if (row->isVisible())
            cards[index]->show();
    }
    // Their order among the row's children too, as a screen reader reads them.
    for (std::size_t index = cards.size(); index > 1; --index)
        cards[index - 2]->stackUnder(cards[index - 1]);
    return row;
}

QWidget* providerFoot(const ModelInsights& insights, const ModelPageContext& context, const Sources& sources,
    FootState& state, QWidget* kept)
{
    const std::pair<Date, Date> week { context.now - Seconds(kLimitHistorySeconds), context.now };
    const auto rows = ProviderRows::of(sources.recorded, insights.kind, week.first, week.second);
    std::vector<std::string> current;
    for (const auto& window : insights.windows)
        current.push_back(window.title);
    const ModelUsageHistory history { insights.kind, rows, week, maximumGap(context), false, current, context.format };
    // Reset patterns take the rows from the default Date up to now, not just the seven days used
    // for the history.
    const ModelResetPatterns patterns { ProviderRows::of(sources.recorded, insights.kind, Date {}, context.now),
        { insights.kind }, context.now, context.format };
    // Gemini's page is its cards, "Coming up" and the reading details; the two charted sections
    // belong to the providers with usage timing.
    const bool charted = insights.kind != ModelKind::gemini();
    // The plots are looked up and used without a null check, so a kept foot must belong to the
    // same provider: one built for Gemini holds neither of them.
    if (kept) {
        if (charted) {
            kept->findChild<ModelUsageHistoryView*>()->setHistory(history);
            kept->findChild<ModelResetPatternsView*>()->setPatterns(patterns);
        }
        // The details get no new arguments and go on reading the sources they were built with.
        kept->findChild<ModelReadingDetailsView*>()->refresh();
        return kept;
    }
    auto* foot = new QWidget;
    auto* layout = new QVBoxLayout(foot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    if (charted) {
        layout->addWidget(new InsightSection(QStringLiteral("Limit history"), QStringLiteral("Last 7 days"),
            QStringLiteral("Each limit the provider reports, as recorded at every refresh. A new line starts after a "
                           "gap, a reset or a drop; a gap is missing data, not zero use."),
            new ModelUsageHistoryView(history)));
        layout->addWidget(new InsightSection(
            QStringLiteral("Reset patterns"), std::nullopt, std::nullopt, new ModelResetPatternsView(patterns)));
    }
    layout->addWidget(readingDetails(insights, context, sources, state));
    return foot;
}

} // namespace tallyvane::ModelLimitSections
