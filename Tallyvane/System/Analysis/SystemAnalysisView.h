#pragma once

#include <QScrollArea>

#include <functional>
#include <string>
#include <vector>

#include "MeterCore/Clock.h"
#include "Tallyvane/Kit/AnalysisExport.h"
#include "Tallyvane/System/Analysis/AnalysisTexts.h"
#include "Tallyvane/System/Analysis/AnalysisTile.h"
#include "Tallyvane/Window/MeterPageActions.h"

class QButtonGroup;
class QLabel;
class QVBoxLayout;

namespace tallyvane {

class AnalysisSection;
class AnalysisState;
class AppModel;
class GaugeHistory;
class SystemMonitor;

// The older system analysis page: a tab picker (summary, memory, CPU, storage, battery, GPU), a
// history window, and per tab tiles, labelled readings, history cards and notes. It only reads;
// its writes are the stored day count ("window.system.days"), the model's system tab and the
// settings opened from the paused line. Main thread only.
class SystemAnalysisView : public QScrollArea {
    Q_OBJECT
public:
    struct Services {
        AppModel& model;
        SystemMonitor& monitor;
        const Clock& clock = Clock::system();
        AnalysisTexts::TimeStyle style = {};
        // None: the desktop's save and alert panels.
        std::optional<AnalysisExport::Panels> panels = {};
    };

    SystemAnalysisView(AppModel& model, SystemMonitor& monitor, QWidget* parent = nullptr);
    explicit SystemAnalysisView(Services services, QWidget* parent = nullptr);

    // No refresh; export while the archive holds a bucket.
    MeterPageActions actions();
    void exportCSV();

    int days() const { return m_days; }
    void setDays(int days);
    // The tab on show ("memory" for any detail that names no tab).
    std::string shownTab() const;

    QButtonGroup* tabPicker() const { return m_tabs; }
    QButtonGroup* windowPicker() const { return m_windows; }
    AnalysisState* pausedLine() const { return m_paused; }
    QWidget* tabContent() const { return m_tabContent; }
    std::vector<GaugeHistory*> histories() const;

signals:
    void actionsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void sync();
    std::string shape() const;
    void buildSummary(QVBoxLayout* column);
    void buildMemory(QVBoxLayout* column);
    void buildCPU(QVBoxLayout* column);
    void buildStorage(QVBoxLayout* column);
    void buildBattery(QVBoxLayout* column);
    void buildGPU(QVBoxLayout* column);
    QWidget* tileGrid(std::function<std::vector<AnalysisTile>()> tiles, bool adaptive);
    // A card titled by `title` with a row of tiles and the line of when `key` was last measured.
    AnalysisSection* measuredSection(std::function<std::string()> title,
        std::function<std::vector<AnalysisTile>()> tiles, const char* key, const char* suffix);
    QLabel* boundLabel(std::function<std::string()> text, QWidget* parent);
    void addHistories(QVBoxLayout* column, std::size_t first, std::size_t count);

    Services m_services;
    int m_days = 1;
    QButtonGroup* m_tabs;
    QButtonGroup* m_windows;
    AnalysisState* m_paused;
    QLabel* m_closing; // the closing text, below the tab's content
    QVBoxLayout* m_page;
    QWidget* m_tabContent = nullptr;
    std::string m_builtShape;
    // Texts of the tab on show that follow the monitor; the tab is rebuilt only when its shape
    // changes, so the history cards keep their inspection.
    std::vector<std::function<void()>> m_updates;
};

} // namespace tallyvane
