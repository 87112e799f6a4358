/*
 * Assembles the dropdown page and keeps it current. The constructor makes the blocks once;
 * `reload` then takes the time, fetches the records, and updates cards, block order, visibility
 * and footer. Cards, chart and legend all draw on `m_insights` and `m_now`, so these two are set
 * before anything else is updated. A range choice or a hover goes through `updateChartSection`
 * alone, without fetching records again.
 */
#include "Tallyvane/Models/Widgets/ModelsMenuPopover.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/KeptWidgets.h"
#include "Tallyvane/Kit/MenuDropdown.h"
#include "Tallyvane/Kit/MenuFooter.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/Models/Widgets/ModelsAllowanceChart.h"
#include "Tallyvane/Models/Widgets/ModelsChartLegend.h"
#include "Tallyvane/Models/Widgets/ModelsMenuContent.h"
#include "Tallyvane/Models/Widgets/ModelsProviderCard.h"

namespace tallyvane {

namespace {

constexpr int kRangePickerWidth = 130;

} // namespace

// `m_insights` starts as an empty list rather than null, because `shown` and `insights`
// dereference it unchecked. The reading times are taken here too, so the first change of the store
// is compared with the readings present at construction.
ModelsMenuPopover::ModelsMenuPopover(Services services, StatusDropdownHooks hooks, QWidget* parent)
    : MenuDropdownPage(parent)
    , m_services(std::move(services))
    , m_hooks(std::move(hooks))
    , m_insights(std::make_shared<const std::vector<ModelInsights>>())
    , m_readingTimes(ModelsMenuContent::readingTimes(m_services.model.state().modelReadings))
{
    setObjectName(QStringLiteral("modelsDropdown"));
    m_cards = new QWidget(this);
    m_cards->setObjectName(QStringLiteral("cards"));
    m_cardColumn = new QVBoxLayout(m_cards);
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(MenuDropdown::spacing);
    addBlock(m_cards);

    m_offTitle = TextStyles::plainLabel(QStringLiteral("All providers are off"), this);
    TextStyles::apply(*m_offTitle, TextStyle::headline);
    m_offDetail
        = TextStyles::plainLabel(QStringLiteral("Turn them on in Settings \u2192 Models \u2192 Providers."), this);
    TextStyles::apply(*m_offDetail, TextStyle::caption, Tone::secondary);
    addBlock(m_offTitle);
    addBlock(m_offDetail);

    const std::string stored(rawValue(range()));
    m_rangePicker = new MenuSegments(
        { { "week", "This week" }, { "24h", "24 h" } }, stored,
        [this](const std::string& value) {
            // Any value other than the day's raw value selects the week.
            setRange(value == rawValue(ModelsMenuRange::day) ? ModelsMenuRange::day : ModelsMenuRange::week);
        },
        kRangePickerWidth, this);
    m_rangePicker->setObjectName(QStringLiteral("rangePicker"));
    m_sectionHeader = new MenuSectionHeader(QStringLiteral("Weekly allowance"), m_rangePicker, this);
    addBlock(m_sectionHeader);
    m_chart = new ModelsAllowanceChart(m_services.format, this);
    addBlock(m_chart);
    m_legend = new ModelsChartLegend(this);
    addBlock(m_legend);
    // The date passed is ignored: `updateChartSection` asks the chart for its hover itself, so a
    // redraw from another cause, such as a tick, keeps the read-out.
    m_chart->hoverChanged = [this](std::optional<Date>) { updateChartSection(); };

    // The refresh callback captures the store itself through this reference, so it stays valid
    // after the constructor returns and does not need the page.
    auto& usage = m_services.usage;
    m_footer = new MenuFooter({ .updated = std::nullopt,
                                  .refresh = [&usage] { usage.refresh(); },
                                  .openTitle = QStringLiteral("Models"),
                                  .open = m_hooks.openWindow },
        m_services.clock, m_services.calendar, m_services.cycle, this);
    addBlock(m_footer);

    // A new reading reloads at once; other changes of the store (a preference) do not.
    connect(&m_services.usage, &UsageStore::changed, this, &ModelsMenuPopover::followReadings);
    m_tick.setParent(this); // a stall report names its owner
    // The timer is only set up here; `showEvent` starts it and `hideEvent` stops it, so a hidden
    // page does no periodic work.
    m_tick.setInterval(kTickMilliseconds);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &ModelsMenuPopover::reload);
    // Comes last because it touches the cards, the off texts, the chart section and the footer,
    // which must all exist by then.
    reload();
}

ModelsMenuRange ModelsMenuPopover::range() const
{
    return m_services.usage.preferences().menuRange();
}

void ModelsMenuPopover::setRange(ModelsMenuRange range)
{
    // Stored before the redraw, since `updateChartSection` reads the range back from the
    // preferences and would otherwise draw the former one.
    m_services.usage.preferences().setMenuRange(range);
    m_rangePicker->setSelection(std::string(rawValue(range)));
    updateChartSection();
}

std::vector<const ModelInsights*> ModelsMenuPopover::shown() const
{
    return ModelsMenuContent::shownInsights(*m_insights);
}

void ModelsMenuPopover::showEvent(QShowEvent* event)
{
    MenuDropdownPage::showEvent(event);
    // The first showing follows the reload of construction; every later one takes a new `now`.
    if (!m_reloadedForShow)
        reload();
    // The flag starts true for the reload made by the constructor. Cleared here, it makes each
    // later showing reload.
    m_reloadedForShow = false;
    m_tick.start();
}

void ModelsMenuPopover::hideEvent(QHideEvent* event)
{
    MenuDropdownPage::hideEvent(event);
    // Kept hidden between openings: the next showing reloads.
    m_tick.stop();
}

void ModelsMenuPopover::followReadings()
{
    // The store's signal also fires for changes that bring no reading, so the times are compared
    // and equal ones end the matter. The new times are kept even while the page is hidden.
    auto times = ModelsMenuContent::readingTimes(m_services.model.state().modelReadings);
    if (times == m_readingTimes)
        return;
    m_readingTimes = std::move(times);
    // Hidden, it reloads as it is shown.
    if (isVisible())
        reload();
}

void ModelsMenuPopover::reload()
{
    // One time for the whole pass: the records, cards, chart and legend are all computed with it,
    // so their figures agree.
    m_now = m_services.clock.now();
    // With the local ledgers, so the records are the models page's own.
    m_insights = m_insightsCache.all(m_services.usage.insightSources(m_services.local), m_now);
    // Painting is held back until the blocks are placed, shown or hidden, and filled, so no
    // half-updated page appears.
    setUpdatesEnabled(false);
    const bool anyShown = !shown().empty();
    updateCards();
    // The settings' "Dropdown history": whether the chart shows, and above or below the cards
    // (its shade is not read: this chart draws lines only).
    const auto& preferences = m_services.usage.preferences();
    // With no provider switched on the chart section is hidden whatever the history preference
    // says.
    const bool graph = anyShown && preferences.showsHistory();
    const std::vector<QWidget*> cards { m_cards, m_offTitle, m_offDetail };
    const std::vector<QWidget*> chart { m_sectionHeader, m_chart, m_legend };
    const bool top = preferences.historyPosition() == HistoryGraphPosition::top;
    // Hidden blocks are placed too; visibility is set separately below. With the history on top
    // the order is section header, chart, legend, cards, the two off texts, footer. Otherwise the
    // cards and off texts come first, and the footer is last either way.
    std::vector<QWidget*> order = top ? chart : cards;
    order.insert(order.end(), top ? cards.begin() : chart.begin(), top ? cards.end() : chart.end());
    order.push_back(m_footer);
    placeInOrder(*blocks(), order);
    m_cards->setVisible(anyShown);
    m_offTitle->setVisible(!anyShown);
    m_offDetail->setVisible(!anyShown);
    m_sectionHeader->setVisible(graph);
    m_chart->setVisible(graph);
    m_legend->setVisible(graph);
    updateChartSection();
    m_footer->setUpdated(ModelsMenuContent::footerTime(m_services.model.state().modelReadings),
        ModelsMenuContent::footerWithoutReading(shown()));
    setUpdatesEnabled(true);
    // Asked for last, when visibility and contents are final, so the host measures the page as it
    // will be shown.
    if (m_hooks.onResize)
        m_hooks.onResize();
}

void ModelsMenuPopover::updateChartSection()
{
    // Providers hidden from the graph leave the chart and its legend only; their cards stay.
    const auto& preferences = m_services.usage.preferences();
    // A fresh list from `shown`, so erasing from it does not affect the cards.
    auto providers = shown();
    std::erase_if(providers,
        [&preferences](const ModelInsights* insights) { return !preferences.graphShows(insights->kind.provider()); });
    const auto chosen = range();
    // `providers` points into the list held by `m_insights`, so the two are handed over together
    // and must come from the same reload.
    m_chart->setState({ m_insights, providers, m_now, chosen });
    m_legend->setContent(ModelsMenuLegend::build(providers, chosen, m_now, m_chart->hover(), m_services.format));
}

// A card per shown provider, kept while its provider is shown; switched off, it goes.
void ModelsMenuPopover::updateCards()
{
    std::vector<ModelsMenuCard::Card> contents;
    for (const ModelInsights* insights : shown())
        contents.push_back(ModelsMenuCard::card(*insights, m_now, m_services.format));
    // Cards are matched by `kind`: a match gets the new content through `setCard`, and a content
    // without a match gets a new card. The old list is moved in and the result becomes
    // `m_cardList`, in the order of `contents`.
    m_cardList = keepWidgets(
        std::move(m_cardList), std::move(contents),
        [](const ModelsProviderCard& card, const ModelsMenuCard::Card& content) {
            return card.card().kind == content.kind;
        },
        [this](ModelsMenuCard::Card content) { return new ModelsProviderCard(content, m_cards); },
        [](ModelsProviderCard& card, ModelsMenuCard::Card content) { card.setCard(content); });
    // Run on each update, because a kept card may have changed rank, for instance when another
    // provider's projection overtakes its own.
    placeInOrder(*m_cardColumn, { m_cardList.begin(), m_cardList.end() });
}

} // namespace tallyvane
