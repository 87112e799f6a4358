#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "MeterCore/InternetCheck.h"
#include "Tallyvane/Bandwidth/Page/PageClock.h"
#include "Tallyvane/Kit/AnalysisExport.h"

class QCheckBox;
class QLabel;

namespace tallyvane {

class AnalysisState;
class ChartView;
class MetricGrid;
class ReadingTimeInspector;

class AppModel;
class SystemMonitor;

// The internet-check history of a range: statistics, the response-time chart with failures
// marked, an inspector for single checks and the "Internet-Checks.csv" export. It follows the
// monitor's changes in place (while hidden only once shown again); its only state is the
// inspected time. Main thread only.
class InternetAnalysisView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        AppModel& model;
        SystemMonitor& monitor;
        Date start;
        Date end;
        PageClock clock = {};
        std::optional<AnalysisExport::Panels> panels = {};
    };

    explicit InternetAnalysisView(Services services, QWidget* parent = nullptr);

    void exportCSV();
    void setInspection(std::optional<Date> time);
    const std::optional<Date>& inspection() const { return m_inspection; }
    // The range [start, end) of the checks shown. The inspected time stays while the range only
    // moves with now (a range ending now moves with every redraw), and is then shown while a check
    // of the range has it; another range choice drops it.
    void setPeriod(Date start, Date end, bool anotherChoice);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void redraw();
    void save(const std::vector<InternetCheck>& checks);

    Services m_services;
    std::optional<Date> m_inspection;
    bool m_hidden = false;
    bool m_stale = false;
    AnalysisState* m_off;
    MetricGrid* m_tiles;
    QLabel* m_summary;
    ChartView* m_chart;
    ReadingTimeInspector* m_inspector;
    QLabel* m_readout;
    QLabel* m_empty;
};

// The settings row "Keep internet response history" with its caption, bound to the monitor.
class InternetHistorySettings : public QWidget {
    Q_OBJECT
public:
    explicit InternetHistorySettings(SystemMonitor& monitor, QWidget* parent = nullptr);
    QCheckBox* toggle() const { return m_toggle; }

private:
    QCheckBox* m_toggle;
};

} // namespace tallyvane
