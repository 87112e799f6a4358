#pragma once

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BandwidthCore/AppBandwidth.h"
#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuRows.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuStatus.h"
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Kit/NextTurnCall.h"
#include "Tallyvane/Kit/RefreshWhenShown.h"
#include "Tallyvane/StatusItems/StatusItem.h"

class QLabel;
class QPushButton;

namespace tallyvane {

class BandwidthAppDirectory;
class BandwidthModel;
class BandwidthRateChart;
class BandwidthShareBar;
class MenuSparkline;
class DefaultsStore;
class SystemMonitor;

// The bandwidth item's dropdown: the connection with its chips, the rate tiles, the rate chart,
// the busiest applications, the last speed test and the footer. Redrawn from the stores'
// published values whenever the bandwidth store announces a change; it runs no timer and fetches
// nothing. The chart range ("bandwidth.menu.range") and the list range ("bandwidth.menu.apps")
// are stored choices. Main thread only.
class BandwidthMenuPopover : public MenuDropdownPage {
    Q_OBJECT
public:
    static constexpr const char* kRangeKey = "bandwidth.menu.range";
    static constexpr const char* kAppsKey = "bandwidth.menu.apps";

    struct Services {
        BandwidthModel& bandwidth;
        DefaultsStore& defaults;
        const BandwidthAppDirectory& applications;
        // The Wi-Fi reading and the internet checks; none: no signal and no response-time chip.
        const SystemMonitor* system = nullptr;
        // Opens the detail window of an application row; none: rows open nothing.
        std::function<void(const AppBandwidth&)> openAppDetail = {};
        const Clock& clock = Clock::system();
        Calendar calendar = Calendar::current();
        ClockText::HourCycle cycle = ClockText::localeHourCycle();
    };

    BandwidthMenuPopover(Services services, StatusDropdownHooks hooks, QWidget* parent = nullptr);

    // Reads the stores again and redraws every section.
    void refresh();

    std::string range() const;
    std::string appRange() const;
    bool moreApps() const { return m_moreApps; }
    // The rows of the current list range, all of them (the list shows the first 5 or 10).
    const std::vector<BandwidthMenu::Row>& rows() const { return m_rows; }
    BandwidthRateChart* chart() const { return m_chart; }

protected:
    // On screen it shows every reading as it is taken; hidden, it redraws at its next showing.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // One rate tile's changing parts, updated in place on every redraw.
    struct TileParts {
        QLabel* number = nullptr;
        QLabel* unit = nullptr;
        MenuSparkline* sparkline = nullptr;
        QLabel* total = nullptr;
    };

    QWidget* makeStatusRow(const BandwidthMenu::StatusRow& content);
    QWidget* makeTiles();
    void updateTiles();
    QWidget* makeList();
    QWidget* makeSpeedTestRow(const BandwidthMenu::SpeedTestState& state);
    QWidget* makeFooter();
    // Row `index` of `m_rows`; its changing parts are added to `m_rowParts`.
    QWidget* makeRow(std::size_t index, double scale, bool live, QWidget* parent);
    void updateRow(std::size_t index, double scale, bool live);
    void updateChart();
    void redraw();
    std::string rateText(double bytesPerSecond) const;

    Services m_services;
    StatusDropdownHooks m_hooks;
    std::shared_ptr<void> m_liveRates;
    // A traffic pass changes the store more than once (the sample, then the apps' rates): one
    // redraw on the next turn for all of them.
    NextTurnCall m_refreshSoon { this, [this] { refresh(); } };
    // Hidden between openings, it redraws as it is shown again.
    RefreshWhenShown m_refreshWhenShown { *this, [this] { refresh(); } };
    bool m_moreApps = false;
    std::vector<BandwidthMenu::Row> m_rows;
    // What the sections show now; a section whose content is unchanged is left as it is.
    std::optional<BandwidthMenu::StatusRow> m_shownStatus;
    std::optional<BandwidthMenu::SpeedTestState> m_shownSpeedTest;
    std::string m_shownList;
    std::string m_shownFooter;
    std::array<TileParts, 2> m_tileParts;
    // The changing parts of the shown rows, in the order of `m_rows`.
    struct RowParts {
        std::string id;
        QWidget* button = nullptr;
        BandwidthShareBar* bar = nullptr;
        QLabel* down = nullptr;
        QLabel* up = nullptr;
    };
    std::vector<RowParts> m_rowParts;
    QPointer<QWidget> m_status;
    QPointer<QWidget> m_tiles;
    BandwidthRateChart* m_chart = nullptr;
    QPointer<QWidget> m_list;
    QPointer<QWidget> m_speedTest;
    QPointer<QWidget> m_footer;
};

} // namespace tallyvane
