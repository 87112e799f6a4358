#pragma once

#include <QScrollArea>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BandwidthCore/AppBandwidth.h"
#include "Tallyvane/Bandwidth/Page/AppActivityRowKeeper.h"
#include "Tallyvane/Bandwidth/Page/BandwidthViewState.h"
#include "Tallyvane/Bandwidth/Page/PageClock.h"
#include "Tallyvane/Kit/AnalysisExport.h"
#include "Tallyvane/Window/MeterPageActions.h"

class QLabel;
class QTimer;
class QVBoxLayout;
class QDateEdit;

namespace tallyvane {

class AppEvents;
class AppModel;
class AppTrafficSection;
class BandwidthModel;
class PagePart;
class RatesSection;
class DefaultsStore;
class SegmentedPicker;
class SystemMonitor;

// The bandwidth page of the main window: the stored view state, the time range with its picker,
// the rates section and the switch between the traffic, network and speed-test pages. The
// per-application rows of the range are rebuilt only when the page comes on screen, every 5 s,
// on a presentation change and when the range changes; every draw derives the rest from them.
// A draw updates the shown widgets in place; only picking another page makes that page anew.
// Once hidden, the page does no work until it is shown again. Main thread only.
class BandwidthAnalysisView : public QScrollArea {
    Q_OBJECT
public:
    struct Services {
        AppModel& model;
        BandwidthModel& store;
        DefaultsStore& defaults;
        // The internet-check history and the Wi-Fi readings; none: those pages say so.
        SystemMonitor* system = nullptr;
        // Its meterPresentationChanged rebuilds the rows; none: no such rebuild.
        AppEvents* events = nullptr;
        PageClock clock = {};
        // The Wi-Fi link page for a range; none: a plain placeholder.
        std::function<QWidget*(Date start, Date end)> wifiView = {};
        // Moves a page `wifiView` made to another range; none: a new range makes the page anew.
        std::function<void(QWidget* page, Date start, Date end)> wifiPeriod = {};
        // The save panels; none: the desktop's.
        std::optional<AnalysisExport::Panels> panels = {};
        // Shows the app detail window for a row; none: the store's shared detail window.
        std::function<void(const AppBandwidth&)> openAppDetail = {};
        // The page shown whatever the stored choice ("traffic", "network" or "speed": a picture of
        // one page); none: the stored page.
        std::optional<std::string> page = {};
    };

    explicit BandwidthAnalysisView(Services services, QWidget* parent = nullptr);
    ~BandwidthAnalysisView() override;

    // The window's commands: no refresh, an export that is always enabled.
    MeterPageActions actions();
    void exportCSV();

    const Services& services() const { return m_services; }
    const BandwidthViewState& state() const { return m_state; }
    Date now() const { return m_services.clock.clock.now(); }
    Date rangeStart() const;
    Date rangeEnd() const;
    // Counts the user's range choices (a segment or custom days picked). A range ending now moves
    // with every redraw; a page keeps what was picked in it until the next choice.
    std::uint64_t rangeChoice() const { return m_rangeChoice; }

    // Stored choices: each is written to the defaults and redraws.
    void setRange(const std::string& range);
    void setPage(const std::string& page);
    void setNetworkPage(const std::string& networkPage);
    void setCustomDays(double fromTimestamp, double toTimestamp);
    void setSort(const std::string& order, bool ascending);

    // Page state that is not stored.
    const std::optional<Date>& inspection() const { return m_inspection; }
    void setInspection(std::optional<Date> time);
    const QString& search() const { return m_search; }
    void setSearch(const QString& search);
    const std::optional<std::string>& selected() const { return m_selected; }
    void setSelected(std::optional<std::string> id);

    const std::vector<AppBandwidth>& activityRows() const { return m_activityRows; }
    void refreshActivityRows();
    std::vector<AppBandwidth> displayedAppRows() const;

    // Reads the stored state, normalises it and rebuilds the rows (the page coming on screen).
    void appear();
    // Draws every section from the current state.
    void redraw();
    AppTrafficSection* appSection() const { return m_apps; }
    RatesSection* ratesSection() const { return m_rates; }
    // The traffic, network or speed-test page now shown.
    PagePart* currentPage() const { return m_page; }
    SegmentedPicker* rangePicker() const { return m_rangePicker; }
    SegmentedPicker* pagePicker() const { return m_pagePicker; }
    QTimer* analysisTimer() const { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reloadState();
    void scheduleRedraw();
    PagePart* buildPage();
    QWidget* wifiPlaceholder();

    Services m_services;
    BandwidthViewState m_state;
    std::optional<Date> m_inspection;
    std::uint64_t m_rangeChoice = 0;
    QString m_search;
    std::optional<std::string> m_selected;
    AppActivityRowKeeper m_rowKeeper;
    std::vector<AppBandwidth> m_activityRows;
    QTimer* m_timer;
    bool m_redrawQueued = false;
    bool m_storeLoaded = false; // as the rows were last taken from the store
    bool m_hidden = false;
    // Held while on screen: the rates change with every reading.
    std::shared_ptr<void> m_liveRates;
    bool m_stale = false;

    SegmentedPicker* m_rangePicker;
    QWidget* m_customRow;
    QDateEdit* m_from;
    QDateEdit* m_through;
    QLabel* m_rangeCaption;
    QWidget* m_paused;
    RatesSection* m_rates;
    SegmentedPicker* m_pagePicker;
    QVBoxLayout* m_pageHost;
    PagePart* m_page = nullptr;
    std::string m_pageKind;
    AppTrafficSection* m_apps;
};

} // namespace tallyvane
