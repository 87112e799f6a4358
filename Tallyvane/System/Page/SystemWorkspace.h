#pragma once

#include <QScrollArea>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "MeterCore/ProcessUsageSnapshot.h"
#include "SystemCore/SystemReadings.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/System/Page/BatteryStorage.h"
#include "Tallyvane/System/Page/CPURows.h"
#include "Tallyvane/System/Page/MemoryRows.h"
#include "Tallyvane/System/Page/PeriodSummaries.h"
#include "Tallyvane/System/Page/SystemPageFrame.h"
#include "Tallyvane/System/Page/SystemPeriod.h"
#include "Tallyvane/Window/MeterPageActions.h"

class QLabel;
class QTimer;
class QVBoxLayout;

namespace tallyvane {

class ChartView;
class CPUStackChart;
class SystemHistoryCharts;
class MemoryPlacementBar;
class MemoryStackBar;
class DefaultsStore;
class SystemMonitor;

// The system page of the main window: the insight cards, memory and CPU by application, the
// 48-hour history, battery and storage, in one scrolling column. It only reads the monitors; it
// redraws on each of their changes and advances its clock every 30 s. Main thread only.
class SystemWorkspace : public QScrollArea {
    Q_OBJECT
public:
    struct Services {
        SystemMonitor& monitor;
        DefaultsStore& defaults;
        const Clock& clock = Clock::system();
        std::optional<Calendar> calendar = {};
        std::optional<ClockText::HourCycle> hourCycle = {};
        // The name an application is shown under; none: its group name as it stands.
        std::function<std::string(const std::string&)> displayName = {};
        // Opens the settings page at the system category.
        std::function<void()> openSettings = {};
        // Saves the gauge archive as CSV; none: the page offers no export.
        std::function<void()> exportMeasurements = {};
        // 0: this machine's processors and memory, from sysconf.
        int processors = 0;
        double machineMemory = 0;
    };

    explicit SystemWorkspace(Services services, QWidget* parent = nullptr);

    // Export while the gauge archive holds a bucket; no refresh.
    MeterPageActions actions() const;

    // Steps of the page's life, public for tests and benchmarks.
    void tick(); // the clock's 30-second step
    void redraw(); // the whole page
    // What each monitor's publication changes: the whole-machine gauges, the per-app readings.
    static constexpr unsigned kGaugeParts = 1;
    static constexpr unsigned kProcessParts = 2;
    // No new readings, but the clock moved: the sections drawn against the time are checked.
    static constexpr unsigned kTimeParts = 4;
    // Rebuilds the sections that read the changed parts.
    void refresh(unsigned parts);

    Date now() const { return m_now; }
    SystemPeriod memoryPeriod() const;
    SystemPeriod cpuPeriod() const;
    void setMemoryPeriod(SystemPeriod period);
    void setCPUPeriod(SystemPeriod period);
    // Opens or closes an application's row of the memory table.
    void toggleExpanded(const std::string& name);
    const std::set<std::string>& expanded() const { return m_expanded; }
    // How many archive summaries the last redraw computed.
    int summariesComputed() const { return m_summariesComputed; }
    CPUStackChart* cpuChart() const { return m_cpuChart; }
    const std::vector<ChartView*>& historyCharts() const;
    // The answers the insight cards show.
    std::vector<InsightAnswer> memoryInsights() const;

    Q_SIGNAL void actionsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What one redraw reads of the monitors.
    struct Frame {
        const SystemReadings::Values& latest;
        const std::optional<ProcessUsageSnapshot>& snapshot;
        double physical;
    };
    // What a section of per-application readings was built from: it is kept as built, across
    // redraws, until one of these changes (a tick moves the week's start by far less than a bucket).
    // Today and 7 days average ten-minute buckets: they are redrawn when a bucket opens or leaves
    // the period, not at each reading the open bucket takes in.
    struct SectionKey {
        unsigned processRevision = 0;
        unsigned gaugeRevision = 0;
        SystemPeriod period = SystemPeriod::now;
        std::size_t bucketsInPeriod = 0;
        double newestBucket = 0;
        double physical = 0;
        std::set<std::string> expanded;
        // The latest reading's leading applications, which the rows, bars and bands are coloured by.
        std::vector<std::string> colored;
        // The chart's bands are filled in the colours of the appearance they were made in.
        Appearance appearance = Appearance::light;
        int wide = -1; // the tables' text columns follow the page's width
        bool operator==(const SectionKey&) const = default;
    };
    SectionKey memoryKey(double physical) const;
    SectionKey cpuKey() const;
    SectionKey periodKey(SystemPeriod period) const;
    void absorb(unsigned parts);
    void settleRanges();
    void scheduleRedraw();
    void scheduleRefresh(unsigned parts);
    Frame currentFrame();
    void offerActions();
    QWidget* summaryLine(const Frame& frame) const;
    QWidget* cards(const Frame& frame, int width);
    QColor appColor(const std::string& name) const;
    // The colour of the CPU chart's band for `app` in the appearance in force when asked.
    std::function<QColor()> bandColor(const std::string& app) const;
    std::string displayName(const std::string& name) const;
    QWidget* memorySection(const Frame& frame, PeriodSummaries& summaries);
    // Sets the figures, names, colours and bars of a section in place; false when its widgets differ.
    bool updateMemorySection(const Frame& frame, PeriodSummaries& summaries);
    bool updateCPUSection(const Frame& frame, PeriodSummaries& summaries);
    struct CPUContent;
    CPUContent cpuContent(const Frame& frame, PeriodSummaries& summaries, SystemPeriod period);
    // Points the chart's marks and read-out at the steps the bands were drawn from.
    void setCPUSteps(ChartContent& chart, std::shared_ptr<const CPUSteps> steps, bool live);
    QWidget* memoryTable(const Frame& frame, const std::vector<MemoryRow>& rows, bool live);
    // The memory row that has the keyboard's focus, and giving it back to the row of that name
    // once the section is rebuilt (an opened row is a new widget).
    QString focusedMemoryRow() const;
    void focusMemoryRow(const QString& name);
    QWidget* cpuSection(const Frame& frame, PeriodSummaries& summaries);
    QWidget* historySection(const Frame& frame);
    QWidget* batterySection(const Frame& frame);
    QWidget* storageSection(const Frame& frame);
    // Sets new values in the battery or storage rows in place; false when the rows' names differ.
    static bool updateRows(const BatteryStorage::Rows& rows, std::optional<BatteryStorage::Rows>& shown,
        const std::vector<QLabel*>& values);
    int layoutWidth() const;

    Services m_services;
    Calendar m_calendar;
    ClockText::HourCycle m_hourCycle;
    int m_processors;
    double m_machineMemory;
    Date m_now;
    std::set<std::string> m_expanded;
    std::optional<SystemPageFrame::AppColorOrder> m_colors;
    QTimer* m_minute;
    bool m_redrawPending = false;
    unsigned m_dirty = 0;
    // The sections as built, replaced one by one by a refresh.
    struct Parts {
        QWidget* summary = nullptr;
        QWidget* cards = nullptr;
        QWidget* memory = nullptr;
        QWidget* cpu = nullptr;
        QWidget* history = nullptr;
        QWidget* battery = nullptr;
        QWidget* storage = nullptr;
    } m_parts;
    // What a section shows: a new reading ("Now"), or a bucket opening or leaving an archive
    // period, sets new names, colours and figures in the same widgets while the number of rows
    // (and of the chart's bands, the opened rows' groups, the notes' colours) stays.
    struct RowWidgets {
        QWidget* row = nullptr; // the memory row's button: it is named after its application
        QWidget* swatch = nullptr;
        QLabel* name = nullptr;
        // Memory, CPU, processes (live), note; average, busiest, biggest process.
        std::array<QLabel*, 4> figures {};
        std::vector<std::array<QLabel*, 3>> groups; // an opened memory row's: memory, CPU, count
    };
    struct MemoryShown {
        SystemPeriod period = SystemPeriod::now;
        std::vector<std::string> structure;
        MemoryStackBar* bar = nullptr;
        QLabel* average = nullptr; // archive periods
        MemoryPlacementBar* placement = nullptr; // "Now"
        std::vector<RowWidgets> rows;
    };
    std::optional<MemoryShown> m_memoryShown;
    struct CPUShown {
        SystemPeriod period = SystemPeriod::now;
        std::vector<std::string> structure;
        std::vector<RowWidgets> legend;
        std::vector<RowWidgets> rows;
    };
    std::optional<CPUShown> m_cpuShown;
    // Names a row after an application, in its colour, with the figures.
    void setRow(const RowWidgets& widgets, const std::string& name, const std::array<std::string, 4>& figures);
    // What decides a memory section's widgets besides its period.
    std::vector<std::string> memoryStructure(const Frame& frame, const std::vector<MemoryRow>& rows, bool live) const;
    // The closed buckets' totals, so that a bucket opening or leaving a period sums few buckets.
    BucketBlockTotals m_blockTotals;
    // The archive periods' CPU series, kept per closed bucket.
    CPURows::ArchiveStepCache m_cpuSteps;
    std::optional<SectionKey> m_memoryKey;
    std::optional<SectionKey> m_cpuKey;
    unsigned m_processRevision = 0;
    unsigned m_gaugeRevision = 0;
    bool m_builtEnabled = true;
    int m_builtWide = -1;
    int m_summariesComputed = 0;
    CPUStackChart* m_cpuChart = nullptr;
    SystemHistoryCharts* m_history = nullptr;
    // What the texts of the smaller parts were built from.
    std::vector<InsightCard*> m_cards;
    std::optional<BatteryStorage::Rows> m_batteryRows; // none: no battery
    std::optional<BatteryStorage::Rows> m_storageRows;
    std::vector<QLabel*> m_batteryValues;
    std::vector<QLabel*> m_storageValues;
    std::optional<bool> m_offeredExport;
};

} // namespace tallyvane
