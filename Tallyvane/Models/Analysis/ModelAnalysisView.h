#pragma once

#include <QScrollArea>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Clock.h"
#include "Tallyvane/Kit/AnalysisExport.h"
#include "Tallyvane/Kit/NextTurnCall.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/LoopWorkerThread.h"
#include "Tallyvane/Models/Analysis/ActivityExplorerContent.h"
#include "Tallyvane/Models/Analysis/InspectorContent.h"
#include "Tallyvane/Models/Analysis/ModelAnalysisFrame.h"
#include "Tallyvane/Models/Analysis/PlanFitContent.h"
#include "Tallyvane/Models/Analysis/UsageDriversContent.h"
#include "Tallyvane/Models/Plots/ModelConsumptionPlot.h"
#include "Tallyvane/Window/MeterPageActions.h"

class QTimer;
class QVBoxLayout;

namespace tallyvane {

class ChartView;
class ObservationInspector;
class ReadingLedgerModel;
class SegmentedPicker;

// The models analysis page: one provider at a time in the analysis workspace (consumption with the
// observation inspector, usage drivers, plan fit), every provider side by side in the compare
// workspace, the provider-reported activity explorer, and below them the reading details and
// service status. It reads the central model, the models store and the runtime journal, keeps its
// choices in the defaults and exports what its workspace shows. Main thread only.
class ModelAnalysisView : public QScrollArea {
    Q_OBJECT
public:
    struct Services {
        AppModel& model;
        UsageStore& store;
        DefaultsStore& defaults;
        const Clock& clock = Clock::system();
        ModelTimeFormat format = {};
        // The save panels; none: the desktop's.
        std::optional<AnalysisExport::Panels> panels = {};
    };

    explicit ModelAnalysisView(Services services, QWidget* parent = nullptr);

    ModelAnalysisFrame& frame() { return m_frame; }
    // New rows from the store (a reading was recorded): kept at once when they are few; many are
    // sifted and their series built on the page's worker, and swapped in once ready, so the main
    // thread only copies the list's chunk pointers and redraws.
    void takeRows(UsageRecorder::RowList rows);
    static constexpr std::size_t kRowsKeptAtOnce = 10'000;
    MeterPageActions actions() const;
    void exportAnalysisCSV();
    // Steps of the page's life, public for tests and benchmarks.
    void appear();
    void tick();
    void redraw();
    void setDetailsExpanded(bool expanded);
    bool detailsExpanded() const { return m_detailsExpanded; }
    // Comparison columns at a page width: 3 from 800 points, 2 from 580, else 1.
    static int comparisonColumns(int width);
    // The consumption chart of the last redraw (none when the workspace or topic shows none).
    ChartView* consumptionChart() const;

    Q_SIGNAL void actionsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a part of the page was built from: a redraw keeps a part whose inputs are unchanged.
    struct PartInputs {
        std::uint64_t data = 0; // the view's count of announced changes
        std::uint64_t rows = 0; // the frame's rebuilds
        Date now {};
        int width = 0;
        std::vector<std::string> kinds {};
        std::string provider {}, workspace {}, topic {}, window {}, alignment {}, detailPage {};
        int days = 0;
        std::optional<Date> inspection {};
        std::optional<double> elapsedSelection {};
        bool detailsExpanded = false;
        // What decides which sections the workspace has (see workspaceForm).
        std::vector<bool> form {};
        bool operator==(const PartInputs&) const = default;
    };
    struct Part {
        int index;
        QWidget* widget = nullptr;
        PartInputs inputs {};
    };
    // A workspace once built, kept hidden while another is chosen: a switch back shows it and hands
    // it what changed meanwhile.
    struct KeptWorkspace {
        QWidget* widget = nullptr;
        PartInputs inputs {};
        // Its parts that read the choices, the readings or the time, each taking the new ones in
        // place; the activity explorer reads them throughout and is built again instead.
        std::vector<std::function<void()>> refills {};
    };

    PartInputs inputs(int width) const;
    static PartInputs detailsInputs(const PartInputs& current);
    // The inputs a workspace with these sections cannot take in place.
    static PartInputs workspaceShape(const PartInputs& shown);
    std::vector<bool> workspaceForm() const;
    // Builds the part anew unless it was built from these inputs; true when it did.
    bool place(Part& part, PartInputs inputs, const std::function<QWidget*()>& build);
    // Shows the kept workspace of this choice, if any, and hides the others; true when it changed.
    bool showWorkspace(const std::string& workspace);
    // Hands new choices, readings or time to the kept workspace when its sections stay the same;
    // true when it did.
    bool refill(const PartInputs& shown);
    // Builds the chosen workspace anew unless it was built from these inputs; true when it did.
    bool placeWorkspace(PartInputs shown, int width);
    // Hands the ledger the rows of the current choice when they are others; true when it did.
    bool refillLedger();
    // What the ledger's rows are taken from.
    PartInputs ledgerSource() const;
    void dataChanged();
    void rowsTaken();
    void redrawInspector();
    QWidget* header();
    void addWorkspace(QVBoxLayout* column, int width);
    void addAnalysis(QVBoxLayout* column, int width);
    void consumptionSection(QVBoxLayout* column, int width);
    void addCompare(QVBoxLayout* column, int width);
    void planFitSection(QVBoxLayout* column, bool periodPicker);
    QWidget* details();
    QWidget* periodPicker();
    QWidget* windowPicker();
    SegmentedPicker::Choices windowChoices() const;
    std::optional<ModelConsumptionPlot> consumptionPlot() const;
    QWidget* drivers(bool compact);
    UsageDriversContent driversContent(bool compact) const;
    PlanFitContent planFitContent() const;

    Services m_services;
    ModelAnalysisFrame m_frame;
    ActivityExplorerState m_explorer;
    std::optional<ModelKind> m_explorerKind;
    bool m_detailsExpanded = false;
    bool m_appeared = false;
    NextTurnCall m_redraw { this, [this] { redraw(); } };
    int m_builtWidth = -1;
    std::uint64_t m_dataChanges = 0;
    QVBoxLayout* m_column;
    Part m_header { 0 };
    // The workspaces' holder sits between the header and the details.
    QVBoxLayout* m_workspaceColumn;
    Part m_details { 2 };
    // By workspace; the shown one is the chosen one.
    std::map<std::string, KeptWorkspace> m_workspaces;
    std::string m_shownWorkspace;
    // Where the workspace being built puts its refills.
    std::vector<std::function<void()>>* m_refills = nullptr;
    QTimer* m_minute;
    SegmentedPicker* m_providerPicker = nullptr;
    SegmentedPicker* m_workspacePicker = nullptr;
    ReadingLedgerModel* m_ledger = nullptr;
    PartInputs m_ledgerSource; // the rows m_ledger shows
    // The analysis workspace's chart and inspector.
    ChartView* m_consumption = nullptr;
    ObservationInspector* m_inspector = nullptr;
    QVBoxLayout* m_inspectorColumn = nullptr;
    InspectorContent m_inspectorContent; // what m_inspector shows
    // Rows waiting for the worker while it rebuilds (the newest only).
    std::optional<UsageRecorder::RowList> m_rowsWaiting;
    bool m_rebuilding = false;
    // Last: stopped (and its running rebuild waited for) before the rest goes.
    LoopWorkerThread m_rebuilds { "tv-analysis" };
};

} // namespace tallyvane
