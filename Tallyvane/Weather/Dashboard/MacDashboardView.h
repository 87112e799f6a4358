#pragma once

#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace tallyvane {

class BandwidthDashboardResizeHandle;
class MacPopoverConditions;
class MacPopoverDaily;
class MacPopoverHourly;
class MacPopoverTrend;
class WeatherStore;

// The resizable weather dashboard over the weather store: a header with the refresh button, the
// conditions and, for the current minute, the trend, the hourly strip and the day list in one
// scrolling column, and a footer with the update time and Settings. The grip in its bottom-right
// corner reports drags to `onResizeDrag`; the host resizes and closes it. The panels keep their
// own state across redraws. Main thread only.
class MacDashboardView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        const Clock& clock = Clock::system();
        std::optional<Calendar> calendar = {};
        // Runs the action after the delay in milliseconds; a single-shot timer when none.
        std::function<void(int, std::function<void()>)> after = {};
    };
    static constexpr int kCloseDelayMilliseconds = 120;

    MacDashboardView(std::function<void()> openSettings, WeatherStore& store, std::function<void()> closePopover,
        std::function<void(QSizeF)> onResizeDrag, Services services, QWidget* parent = nullptr);
    MacDashboardView(std::function<void()> openSettings, WeatherStore& store, std::function<void()> closePopover,
        std::function<void(QSizeF)> onResizeDrag, QWidget* parent = nullptr);

    // Draws everything for the minute the clock is in (the store's changes and the minute tick).
    void redraw();
    Date minute() const { return m_minute; }

    // Parts, for tests and the preview host.
    QToolButton* refreshButton() const { return m_refresh; }
    QProgressBar* refreshProgress() const { return m_progress; }
    QPushButton* settingsButton() const { return m_settings; }
    QLabel* footerText() const { return m_footer; }
    MacPopoverConditions* conditions() const { return m_conditions; }
    MacPopoverTrend* trend() const { return m_trend; }
    MacPopoverHourly* hourly() const { return m_hourly; }
    MacPopoverDaily* daily() const { return m_daily; }
    BandwidthDashboardResizeHandle* resizeHandle() const { return m_handle; }
    // The panels shown under the conditions, each after its divider, in order.
    std::vector<QWidget*> shownPanels() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleMinute();
    void openSettings();
    void placeHandle();

    std::function<void()> m_openSettings;
    WeatherStore& m_store;
    std::function<void()> m_closePopover;
    Services m_services;
    Calendar m_calendar;
    Date m_minute {};

    QToolButton* m_refresh;
    QProgressBar* m_progress;
    MacPopoverConditions* m_conditions;
    QFrame* m_trendDivider;
    MacPopoverTrend* m_trend;
    QFrame* m_hourlyDivider;
    MacPopoverHourly* m_hourly;
    QFrame* m_dailyDivider;
    MacPopoverDaily* m_daily;
    QLabel* m_footer;
    QPushButton* m_settings;
    BandwidthDashboardResizeHandle* m_handle;
    QTimer* m_minuteTimer;
};

} // namespace tallyvane
