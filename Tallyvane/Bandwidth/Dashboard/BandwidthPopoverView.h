#pragma once

#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "BandwidthCore/AppBandwidth.h"
#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Bandwidth/Dashboard/AppActivityList.h"
#include "Tallyvane/Charts/ClockText.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace tallyvane {

class BandwidthDashboardResizeHandle;
class BandwidthModel;
class BandwidthRateSummary;
class DashboardTrafficHistory;
class DisclosureButton;
class ElidedLabel;
class SegmentedPicker;

struct BandwidthDashboardServices {
    const Clock& clock = Clock::system();
    Calendar calendar = Calendar::current();
    ClockText::HourCycle cycle = ClockText::localeHourCycle();
    // Opens (or raises) an application's detail window; none does nothing.
    std::function<void(const AppBandwidth&)> openAppDetail = {};
};

// The resizable bandwidth dashboard over the bandwidth store: connection and reading status, the
// rate tiles, the network details with speed tests, the traffic history, the applications' traffic
// and a footer; the resize grip in its bottom-trailing corner reports drags to `onResizeDrag`. Its
// own state (details, period, order, expansion) lives as long as the widget. Main thread only.
class BandwidthPopoverView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 360;
    static constexpr int kMinimumHeight = 420;

    BandwidthPopoverView(BandwidthModel& model, std::function<void()> openSettings,
        std::function<void(QSizeF)> onResizeDrag, BandwidthDashboardServices services = {}, QWidget* parent = nullptr);

    // The view's own state.
    bool showsDetails() const { return m_showsDetails; }
    void setShowsDetails(bool shows);
    DashboardActivityWindow activityWindow() const { return m_activityWindow; }
    void setActivityWindow(DashboardActivityWindow window);
    bool sortsDownload() const { return m_sortsDownload; }
    void setSortsDownload(bool download);
    bool showsAllApps() const { return m_showsAllApps; }
    void setShowsAllApps(bool shows);
    const std::vector<AppBandwidth>& displayedApps() const { return m_displayedApps; }
    // Refills the listed rows for the current period from the store.
    void refreshDisplayedApps();
    // Evaluates the reading status line again (the 3-second schedule calls it).
    void updateStatusLine();

    // Parts, for tests and the preview host.
    QLabel* connectionTitle() const { return m_connectionTitle; }
    DisclosureButton* detailsButton() const { return m_detailsButton; }
    QLabel* statusLine() const { return m_statusText; }
    QLabel* footerText() const { return m_footerText; }
    QWidget* detailsPanel() const { return m_details; }
    QPushButton* settingsButton() const { return m_settingsButton; }
    QToolButton* refreshButton() const { return m_refreshButton; }
    BandwidthRateSummary* downloadTile() const { return m_downloadTile; }
    BandwidthRateSummary* uploadTile() const { return m_uploadTile; }
    DashboardTrafficHistory* trafficHistory() const { return m_history; }
    BandwidthDashboardResizeHandle* resizeHandle() const { return m_handle; }
    QWidget* appSection() const { return m_appSection; }
    // None while every listed app fits.
    DisclosureButton* expandAppsButton() const;
    // The listed apps' rows, top first.
    std::vector<QPushButton*> appRowWidgets() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // One listed app's row and its changing parts; the row stays while its app is listed.
    struct AppRowParts {
        std::string id;
        QPushButton* button = nullptr;
        ElidedLabel* name = nullptr;
        QLabel* down = nullptr;
        QLabel* up = nullptr;
    };

    void redraw();
    // The details panel's fixed parts; `updateDetails` fills them.
    void buildDetails();
    void updateDetails();
    // Sets the listed rows' values in place, adding, removing and moving rows as the list changes.
    void updateApps();
    // The application list: its period picker, its column header (the sort buttons) and its rows.
    QWidget* appActivitySection(QWidget* content);
    void appActivityHeader(QVBoxLayout* apps);
    QWidget* appColumnHeader();
    AppRowParts appActivityRow(const std::string& id);
    std::string timeText(Date date) const;

    BandwidthModel& m_model;
    std::function<void()> m_openSettings;
    std::function<void(QSizeF)> m_onResizeDrag;
    BandwidthDashboardServices m_services;

    bool m_showsDetails = false;
    bool m_showsAllApps = false;
    DashboardActivityWindow m_activityWindow = DashboardActivityWindow::live;
    std::vector<AppBandwidth> m_displayedApps;
    bool m_sortsDownload = true;
    // What last refilled the list: a change of either refills it again.
    std::vector<AppBandwidth> m_seenApps;
    std::pair<std::int64_t, std::int64_t> m_seenTotals { -1, -1 };

    QToolButton* m_refreshButton;
    QLabel* m_connectionIcon;
    QLabel* m_connectionTitle;
    DisclosureButton* m_detailsButton;
    QWidget* m_statusRow;
    QLabel* m_statusIcon;
    QLabel* m_statusText;
    BandwidthRateSummary* m_downloadTile;
    BandwidthRateSummary* m_uploadTile;
    QVBoxLayout* m_summary;
    QWidget* m_details = nullptr;
    DashboardTrafficHistory* m_history;
    QWidget* m_appSection;
    SegmentedPicker* m_periodPicker;
    QVBoxLayout* m_appRows;
    QWidget* m_appColumns;
    QLabel* m_emptyApps;
    QVBoxLayout* m_appRowList;
    std::vector<AppRowParts> m_appRowParts;
    DisclosureButton* m_expandApps;
    std::size_t m_expandTitlesFor = 0;
    // The details panel's changing parts, while it is open.
    struct DetailsParts {
        QVBoxLayout* network = nullptr;
        std::vector<QWidget*> networkRows;
        std::vector<int> networkKinds;
        QProgressBar* busy = nullptr;
        QPushButton* run = nullptr;
        QVBoxLayout* speedLines = nullptr;
        std::vector<QWidget*> lines;
        QLabel* caption = nullptr;
    } m_detailsParts;
    // The details' last section: the header with the Run button, the result lines and the failure.
    QVBoxLayout* speedTestSection(QWidget* panel, DetailsParts& parts);
    QHBoxLayout* speedTestHeader(QWidget* panel, DetailsParts& parts);
    QLabel* m_footerText;
    QPushButton* m_settingsButton;
    BandwidthDashboardResizeHandle* m_handle;
    QTimer* m_statusTimer;
    // Held while on screen: the rates change with every reading.
    std::shared_ptr<void> m_liveRates;
};

} // namespace tallyvane
