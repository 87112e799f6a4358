#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QWidget>

namespace tallyvane {

class AppModel;
class SystemMonitor;

// The system category's monitoring pane: the one switch for sampling CPU, memory and capacity,
// and what the sampling cadence and the gauge history's retention are. The switch shows the
// monitor's own setting; changing it stores the setting and restarts the sampling with the Wi-Fi
// readings following the bandwidth module's collection. Main thread only.
class SystemMonitoringSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kCadence
        = "CPU and memory: every 5 seconds. Capacity: every 5 minutes. Battery: every minute, when present. "
          "Monitoring stops during sleep. Choose optional readings separately in Panel \u2192 System.";
    static constexpr const char* kRetention
        = "Minute averages for 24 hours, then hourly averages for 30 days. Each field retains its actual sample "
          "count. No readings are created for sleep or paused intervals.";
    static constexpr const char* kHistoryFootnote
        = "Export and clear controls are in Privacy & Data. Per-app CPU and memory history is kept for 7 days. "
          "Battery health, cycle count and system-wide GPU use are not yet available.";

    SystemMonitoringSettings(AppModel& model, SystemMonitor& monitor, QWidget* parent = nullptr);

    QCheckBox* monitoringSwitch() const { return m_switch; }

private:
    void change(bool enabled);
    void sync();

    AppModel& m_model;
    SystemMonitor& m_monitor;
    QCheckBox* m_switch;
};

} // namespace tallyvane
