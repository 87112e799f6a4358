#pragma once

#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Models/ModelInsightsCache.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/ModelsPreferences.h"
#include "Tallyvane/StatusItems/StatusItem.h"

class QLabel;
class QVBoxLayout;

namespace tallyvane {

class AppModel;
class ModelsAllowanceChart;
class ModelsChartLegend;
class ModelsProviderCard;
class MenuFooter;
class UsageStore;

// The models item's dropdown: a card per switched-on provider, the "Weekly allowance" chart with
// its legend and read-out, and the footer. Every view of it computes with one `now`, taken at each
// reload: when it comes on screen, every 30 s, and when the readings change. A reload sets the new
// figures in the widgets on show, so a hover or the keyboard focus stays; a card is added or taken
// away only when its provider is switched on or off, and moved when the order changes. The chart
// range is the stored choice "models.menu.range"; changing it or hovering redraws the chart section
// alone. Main thread only.
class ModelsMenuPopover : public MenuDropdownPage {
    Q_OBJECT
public:
    static constexpr int kTickMilliseconds = 30'000;

    struct Services {
        AppModel& model;
        UsageStore& usage;
        const Clock& clock = Clock::system();
        // The locale and zone of the texts; the user's unless a test names its own.
        ModelTimeFormat format = {};
        Calendar calendar = Calendar::current();
        ClockText::HourCycle cycle = ClockText::localeHourCycle();
        // The local usage ledgers, which the insights' cycles and rates are made with, as on the
        // models page; none: no ledger.
        LocalUsageLookup local = {};
    };

    ModelsMenuPopover(Services services, StatusDropdownHooks hooks, QWidget* parent = nullptr);

    // Takes a new `now`, rebuilds every provider's record, updates the page, then asks the host to fit.
    void reload();
    ModelsMenuRange range() const;
    void setRange(ModelsMenuRange range);

    Date now() const { return m_now; }
    const std::vector<ModelInsights>& insights() const { return *m_insights; }
    std::vector<const ModelInsights*> shown() const;
    ModelsAllowanceChart* chart() const { return m_chart; }
    ModelsChartLegend* legend() const { return m_legend; }
    MenuSegments* rangePicker() const { return m_rangePicker; }
    const QTimer& tick() const { return m_tick; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followReadings();
    void updateChartSection();
    void updateCards();

    Services m_services;
    StatusDropdownHooks m_hooks;
    ModelInsightsCache m_insightsCache;
    ModelInsightsCache::List m_insights;
    Date m_now;
    std::vector<Date> m_readingTimes;
    bool m_reloadedForShow = true;
    QTimer m_tick;
    QWidget* m_cards = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    // In the order shown.
    std::vector<ModelsProviderCard*> m_cardList;
    QLabel* m_offTitle = nullptr;
    QLabel* m_offDetail = nullptr;
    MenuSegments* m_rangePicker = nullptr;
    MenuSectionHeader* m_sectionHeader = nullptr;
    ModelsAllowanceChart* m_chart = nullptr;
    ModelsChartLegend* m_legend = nullptr;
    MenuFooter* m_footer = nullptr;
};

} // namespace tallyvane
