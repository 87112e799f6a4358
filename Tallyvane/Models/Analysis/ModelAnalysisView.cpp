/*
 * Lays out the models analysis page as a scrolling column of header, workspace and reading
 * details, and replaces as little of it as possible. Store and journal signals, picker choices,
 * resizes and the minute timer lead to redraw(), which takes a snapshot of its inputs and compares
 * it with the one each part was built from. An equal part stays, a workspace of the same shape
 * runs its stored refills, and others are built anew. Long row lists are prepared on a worker and
 * adopted on the main thread. The ledger points into the frame's rows, so it must be refilled as
 * soon as they are replaced.
 */
#include "Tallyvane/Models/Analysis/ModelAnalysisView.h"

#include <algorithm>

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/KeptScrollBar.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Kit/ReadingOrder.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Models/Analysis/AnalysisPieces.h"
#include "Tallyvane/Models/Analysis/AnalysisSections.h"
#include "Tallyvane/Models/Analysis/ModelActivityExplorer.h"
#include "Tallyvane/Models/Analysis/ModelAnalysisExport.h"
#include "Tallyvane/Models/Analysis/ModelUsageDrivers.h"
#include "Tallyvane/Models/Analysis/ReadingLedgerModel.h"
#include "Tallyvane/Models/Plots/ModelComparisonColumnView.h"
#include "Tallyvane/Models/Plots/ModelConsumptionPlotView.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

namespace {

// From this viewport width on, the inspector stands beside the consumption section instead of
// under it, and the activity explorer is told that it has the room.
constexpr int kWideConsumption = 760;
constexpr int kPagePadding = 20;

// The picker `points` wide, its segments narrowed toward their titles to share it: the style's
// least button width alone would make these pickers wider than the header gives them. Wider only
// where the titles themselves need more, as further Claude accounts' may: a title cut short by
// its neighbour would leave two accounts' segments reading alike.
void fitSegmentsInto(SegmentedPicker& picker, int points)
{
    picker.allowNarrowButtons();
    picker.setWidth(points);
}

} // namespace

// Builds only the lasting skeleton and the connections; the header, workspace and details are
// first made by redraw(). The frame reads m_services because the parameter has been moved from by
// then.
ModelAnalysisView::ModelAnalysisView(Services services, QWidget* parent)
    : QScrollArea(parent)
    , m_services(std::move(services))
    , m_frame({ m_services.model, m_services.store, m_services.defaults, m_services.clock, m_services.format })
    , m_minute(new QTimer(this))
{
    // The page stays; its parts are replaced when what they show changes.
    auto* page = new QWidget;
    m_column = AnalysisPieces::column(page, 16);
    m_column->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    // Goes in first, and the workspace holder is then inserted ahead of it, so spare height
    // collects below the content.
    m_column->addStretch(1);
    // Holds one widget for each workspace visited so far, with only the chosen one visible. Hidden
    // widgets take no room in a layout, so the others leave no gap.
    auto* workspaces = new QWidget;
    m_workspaceColumn = AnalysisPieces::column(workspaces, 0);
    m_column->insertWidget(0, workspaces);
    setWidget(page);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar runs the page's height and is painted with every redraw; it keeps its picture.
    setVerticalScrollBar(new KeptScrollBar(Qt::Vertical));
    makeScrollingPage(*this);
    m_minute->setInterval(60'000);
    // Qt's default coarse timer may be off by 5 percent, which is 3 s on a minute.
    m_minute->setTimerType(Qt::PreciseTimer);
    connect(m_minute, &QTimer::timeout, this, &ModelAnalysisView::tick);
    m_minute->start();
    // New rows need the frame rebuilt, so they go through takeRows(). The plain change signal
    // below leaves the rows alone and only asks for a redraw.
    connect(&m_services.store, &UsageStore::detailedChanged, this, [this] { takeRows(m_services.store.detailed()); });
    connect(&m_services.store, &UsageStore::changed, this, [this] {
        dataChanged();
        emit actionsChanged();
    });
    connect(&m_services.model.journal(), &RuntimeJournal::refreshesChanged, this, &ModelAnalysisView::dataChanged);
}

// Runs at most one worker rebuild at a time. While one runs, a single list waits and a later one
// replaces it: if A is running when B and then C arrive, B is dropped and C is taken after A.
void ModelAnalysisView::takeRows(UsageRecorder::RowList rows)
{
    if (m_rebuilding) {
        m_rowsWaiting = std::move(rows);
        return;
    }
    // A short list is rebuilt here and now, so the new rows are in place when this returns. Longer
    // ones would hold up the main thread.
    if (rows.size() <= kRowsKeptAtOnce) {
        m_frame.reload();
        rowsTaken();
        return;
    }
    m_rebuilding = true;
    // rebuildJob() runs in the capture, still on this thread, so the day range and gap are those
    // of this moment. Only the finished job is called on the worker.
    m_rebuilds.start([this, job = m_frame.rebuildJob(std::move(rows))] {
        auto rebuilt = std::make_shared<ModelAnalysisFrame::Rebuilt>(job());
        // The queued call brings the result back to this object's thread, where the frame and the
        // widgets may be touched. Qt drops the call if the page has been destroyed by then.
        QMetaObject::invokeMethod(
            this,
            [this, rebuilt] {
                // Cleared before the waiting rows are taken below; otherwise that takeRows() call
                // would find it set and merely put the rows back to wait.
                m_rebuilding = false;
                // Refused when a choice rebuilt the rows meanwhile: those are newer.
                if (m_frame.adopt(*rebuilt))
                    rowsTaken();
                // What was replaced is freed on the worker.
                m_rebuilds.start([replaced = std::make_shared<ModelAnalysisFrame::Rebuilt>(std::move(*rebuilt))] {});
                // The exchange empties the slot while reading it, so the same list is not taken
                // again after the next rebuild.
                if (auto waiting = std::exchange(m_rowsWaiting, std::nullopt))
                    takeRows(std::move(*waiting));
            },
            Qt::QueuedConnection);
    });
}

// Both the immediate and the worker path end here. Whether an export is possible depends on the
// rows, so the page's actions are announced as well.
void ModelAnalysisView::rowsTaken()
{
    // The open ledger points into the rows just replaced: it takes the new ones now, before
    // anything paints it, and not at the redraw.
    refillLedger();
    dataChanged();
    emit actionsChanged();
}

void ModelAnalysisView::dataChanged()
{
    // The count is part of every snapshot. It makes parts that show live readings compare as
    // changed even when no choice, row or time did.
    ++m_dataChanges;
    m_redraw.request();
}

int ModelAnalysisView::comparisonColumns(int width)
{
    // A width of 800 gives three columns, 799 gives two and 579 gives one.
    return width >= 800 ? 3 : width >= 580 ? 2 : 1;
}

void ModelAnalysisView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // After a minimised window is restored m_appeared still holds, so the page comes back without
    // another settings check or rebuild.
    if (!m_appeared)
        appear();
}

void ModelAnalysisView::hideEvent(QHideEvent* event)
{
    QScrollArea::hideEvent(event);
    // Leaving the page (not the window being minimised) makes its next showing a new appearance,
    // which checks the stored settings and rebuilds the history again.
    if (!event->spontaneous())
        m_appeared = false;
}

void ModelAnalysisView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The viewport's width is compared, not the page's own, because a scroll bar that appears
    // narrows the viewport alone. A change of height needs no new layout.
    if (viewport()->width() != m_builtWidth)
        m_redraw.request();
}

// The frame goes first, since it checks the stored choices and rebuilds the rows that redraw()
// then reads. The redraw is direct rather than requested, so the page is filled as it is shown.
void ModelAnalysisView::appear()
{
    m_appeared = true;
    m_frame.appear();
    redraw();
    emit actionsChanged();
}

// Moves the time without rebuilding rows, so the revision and data count stay as they are. Closed
// details and the ledger then remain untouched, the analysis workspace runs its refills, and the
// activity workspace, whose shape includes the time, is built anew.
void ModelAnalysisView::tick()
{
    m_frame.tick(m_services.clock.now());
    redraw();
}

// The two flags are values of this moment, hence the actionsChanged signal when rows or choices
// change. The callbacks read the state when they run. The cast is needed because this method is
// const and exporting is not.
MeterPageActions ModelAnalysisView::actions() const
{
    MeterPageActions actions;
    actions.refresh = [this] { m_services.store.refresh(); };
    actions.canRefresh = m_services.model.state().settings.models.collect;
    actions.exportCSV = [this] { const_cast<ModelAnalysisView*>(this)->exportAnalysisCSV(); };
    actions.canExport = ModelAnalysisExport::canExportAnalysisCSV(m_frame, m_services.model.state().accountAnalysis);
    return actions;
}

void ModelAnalysisView::exportAnalysisCSV()
{
    const auto file = ModelAnalysisExport::file(m_frame, m_services.model.state().accountAnalysis);
    if (!file)
        return;
    AnalysisExport::saveCSV(
        file->name, file->rows, m_services.panels ? *m_services.panels : AnalysisExport::desktopPanels(this));
}

void ModelAnalysisView::setDetailsExpanded(bool expanded)
{
    m_detailsExpanded = expanded;
    m_redraw.request();
}

void ModelAnalysisView::redraw()
{
    // The explorer's choices (not its sort) start afresh for another provider.
    const ModelKind kind = m_frame.selectedKind();
    // On the first redraw there is no earlier kind, so the explorer's choices are left alone and
    // the kind is only recorded.
    if (m_explorerKind && *m_explorerKind != kind) {
        const bool descending = m_explorer.descending;
        m_explorer = {};
        m_explorer.descending = descending;
    }
    m_explorerKind = kind;

    const int width = viewport()->width();
    // Recorded before anything is built. If the new content brings in a scroll bar, the viewport
    // narrows, resizeEvent() sees a width other than this one and asks for another redraw.
    m_builtWidth = width;
    const PartInputs current = inputs(width);
    // Each part keeps what it does not read out of its inputs, and takes the rest in place.
    const bool replaced = place(m_header, { .width = width, .kinds = current.kinds }, [this] { return header(); });
    // The header's inputs hold only the width and the kinds, so picking a provider or workspace
    // keeps it. The selection is therefore set on each redraw, after place() may have made new
    // pickers.
    m_providerPicker->setCurrent(current.provider);
    m_workspacePicker->setCurrent(current.workspace);
    // The workspace reads neither of the two detail choices. Blanking them keeps opening the
    // details or turning their page from refilling or rebuilding the workspace.
    PartInputs shown = current;
    shown.detailPage.clear();
    shown.detailsExpanded = false;
    const bool switched = showWorkspace(shown.workspace);
    // Filling in place is tried first, and building is left for a workspace that is new or has
    // changed shape. When nothing changed, both return false.
    const bool refilled = refill(shown);
    const bool replacedWorkspace = !refilled && placeWorkspace(std::move(shown), width);
    const bool replacedDetails = place(m_details, detailsInputs(current), [this] { return this->details(); });
    // Comes after the details are placed, since building them may replace or drop the ledger. A
    // ledger made just now already has these rows and is skipped.
    const bool refilledLedger = refillLedger();
    if (replaced || switched || refilled || replacedWorkspace || replacedDetails || refilledLedger) {
        // The scroll range follows the page at once, as it does for a new page, so a scroll
        // position set after the redraw holds.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &request);
    }
}

ChartView* ModelAnalysisView::consumptionChart() const
{
    // The chart outlives a switch to another workspace, hidden with the analysis widget, so the
    // pointer alone does not tell whether it is on the page.
    return m_shownWorkspace == "analysis" ? m_consumption : nullptr;
}

ModelAnalysisView::PartInputs ModelAnalysisView::inputs(int width) const
{
    const ModelAnalysisSettings& settings = m_frame.settings();
    // Takes everything a part could depend on; each part then blanks what it does not read. The
    // designated initialisers must keep the order in which PartInputs declares its fields.
    PartInputs inputs { .data = m_dataChanges,
        .rows = m_frame.revision(),
        .now = m_frame.now(),
        .width = width,
        .provider = settings.provider(),
        .workspace = settings.workspace(),
        .topic = settings.topic(),
        .window = settings.selectedWindow(),
        .alignment = settings.alignment(),
        .detailPage = settings.detailPage(),
        .days = settings.days(),
        .inspection = m_frame.inspection,
        .elapsedSelection = m_frame.elapsedSelection,
        .detailsExpanded = m_detailsExpanded,
        .form = workspaceForm() };
    // The list of kinds is compared too, so the header gets new segments when a kind is added or
    // removed.
    for (const auto& kind : ModelKind::all())
        inputs.kinds.push_back(kind.rawValue);
    return inputs;
}

ModelAnalysisView::PartInputs ModelAnalysisView::detailsInputs(const PartInputs& current)
{
    // Closed, the details are the disclosure alone. Open, the ledger shows the retained rows of the
    // provider (of every provider when comparing) in absolute times and takes other rows in place,
    // the current limits the latest readings; only the service status reads the time.
    PartInputs details { .detailsExpanded = current.detailsExpanded };
    // With every other field left at its default, later changes of rows, time or provider compare
    // as equal and closed details stay.
    if (!current.detailsExpanded)
        return details;
    details.kinds = current.kinds;
    details.detailPage = current.detailPage;
    // The ledger page, which unlisted page names also get, leaves the rows out on purpose:
    // refillLedger() exchanges them in place, so new readings do not replace the open section.
    if (current.detailPage != "current" && current.detailPage != "status")
        return details;
    details.rows = current.rows;
    details.provider = current.provider;
    details.workspace = current.workspace;
    if (current.detailPage == "current" || current.detailPage == "status")
        details.data = current.data;
    if (current.detailPage == "status")
        details.now = current.now;
    return details;
}

// Returns whether the part was replaced. A part without a widget is built whatever its inputs are,
// which covers the first redraw.
bool ModelAnalysisView::place(Part& part, PartInputs inputs, const std::function<QWidget*()>& build)
{
    if (part.widget && part.inputs == inputs)
        return false;
    // The old widget goes at once, along with any control in it. This must not be reached from one
    // of that control's own signals, so the pickers' handlers ask through m_redraw instead.
    delete part.widget;
    part.widget = build();
    part.inputs = std::move(inputs);
    // The deleted widget has already left the layout, so the same index puts the new one in the
    // same slot.
    m_column->insertWidget(part.index, part.widget);
    // Read after the part drawn above it (the parts above are widgets all), the first without one.
    ReadingOrder::placeAfter(*part.widget, part.index > 0 ? m_column->itemAt(part.index - 1)->widget() : nullptr);
    // A layout shows a widget added to a shown page only from the event loop; the page is drawn now.
    part.widget->show();
    return true;
}

// Reduces a snapshot to what cannot be changed in place. Two snapshots with equal shapes differ
// only in what the refills handle: another provider may be a refill, while another topic builds
// the workspace again.
ModelAnalysisView::PartInputs ModelAnalysisView::workspaceShape(const PartInputs& shown)
{
    // The activity explorer reads everything; the compare cards are built from the readings, and
    // comparing shows no topic.
    if (shown.workspace == "activity")
        return shown;
    PartInputs shape { .width = shown.width, .kinds = shown.kinds, .workspace = shown.workspace, .form = shown.form };
    if (shown.workspace == "compare") {
        // The compare cells can take only a new time range and status in place, so new readings or
        // rows count as a change of shape here.
        shape.data = shown.data;
        shape.rows = shown.rows;
    } else {
        shape.topic = shown.topic;
    }
    return shape;
}

// The flags are compared only between snapshots of the same workspace and topic, since both are in
// the shape as well. The single flag for the drivers is therefore never mistaken for the single
// flag of the plan fit.
std::vector<bool> ModelAnalysisView::workspaceForm() const
{
    // The sections that come and go with the provider, its readings and the alignment: the window
    // picker over the plan fit (also when comparing); Codex's own heading over the drivers; in the
    // consumption topic the window picker, the chart or its empty state, the alignment picker and
    // the chart's aligned form.
    const ModelKind kind = m_frame.selectedKind();
    const bool windows = !m_frame.series(kind).empty();
    const ModelAnalysisSettings& settings = m_frame.settings();
    if (settings.workspace() != "analysis" || settings.topic() == "fit")
        return { windows };
    if (settings.topic() == "drivers")
        return { kind == ModelKind::codex() };
    const auto plot = consumptionPlot();
    // Without a selected series the last four flags are false, and the && keeps the missing plot
    // from being read. The second flag is what lets the plot's refill dereference
    // consumptionPlot() without a test.
    return { windows, plot.has_value(), plot && !plot->series->cycles.empty(), plot && plot->isEmpty(),
        plot && plot->isAligned() };
}

// Hides the former workspace instead of deleting it, so returning to it costs nothing while its
// inputs still match. One not built yet shows nothing here; placeWorkspace() makes it later in the
// same redraw.
bool ModelAnalysisView::showWorkspace(const std::string& workspace)
{
    if (workspace == m_shownWorkspace)
        return false;
    if (const auto former = m_workspaces.find(m_shownWorkspace); former != m_workspaces.end())
        former->second.widget->hide();
    m_shownWorkspace = workspace;
    if (const auto kept = m_workspaces.find(workspace); kept != m_workspaces.end())
        kept->second.widget->show();
    return true;
}

// Returns false in three cases: the workspace is not built yet, it is already up to date, or its
// shape has changed. Only in the first and last does placeWorkspace() then have work to do.
bool ModelAnalysisView::refill(const PartInputs& shown)
{
    const auto kept = m_workspaces.find(shown.workspace);
    if (kept == m_workspaces.end() || kept->second.inputs == shown
        || workspaceShape(kept->second.inputs) != workspaceShape(shown))
        return false;
    for (const auto& fill : kept->second.refills)
        fill();
    kept->second.inputs = shown;
    return true;
}

bool ModelAnalysisView::placeWorkspace(PartInputs shown, int width)
{
    KeptWorkspace& kept = m_workspaces[shown.workspace];
    if (kept.widget && kept.inputs == shown)
        return false;
    // The refills hold bare pointers to children of this widget, so both go together and no refill
    // may run in between.
    delete kept.widget;
    kept.refills.clear();
    // The section builders append their refills through this pointer, which is null again
    // afterwards. They may therefore be called only while a workspace is being built here.
    m_refills = &kept.refills;
    if (shown.workspace == "analysis") {
        // These three point into the analysis widget just deleted. When another workspace is built
        // they stay, because the analysis widget still exists, only hidden.
        m_consumption = nullptr;
        m_inspector = nullptr;
        m_inspectorColumn = nullptr;
    }
    kept.widget = new QWidget;
    addWorkspace(AnalysisPieces::column(kept.widget, 16), width);
    m_refills = nullptr;
    kept.inputs = std::move(shown);
    m_workspaceColumn->addWidget(kept.widget);
    // A layout shows a widget added to a shown page only from the event loop; the page is drawn now.
    kept.widget->show();
    return true;
}

// These three decide which rows the ledger shows. The day range needs no field of its own, since
// rebuilding the rows for another range raises the revision.
ModelAnalysisView::PartInputs ModelAnalysisView::ledgerSource() const
{
    return { .rows = m_frame.revision(),
        .provider = m_frame.settings().provider(),
        .workspace = m_frame.settings().workspace() };
}

bool ModelAnalysisView::refillLedger()
{
    if (!m_ledger)
        return false;
    PartInputs source = ledgerSource();
    if (source == m_ledgerSource)
        return false;
    // Replaces the ledger's pointers into the frame's rows. The source is recorded with them, so
    // the next call does nothing until a rebuild, another provider or another workspace.
    m_ledger->setRows(m_frame.visibleRowRefs());
    m_ledgerSource = std::move(source);
    return true;
}

QWidget* ModelAnalysisView::header()
{
    std::vector<std::pair<std::string, std::string>> providers;
    for (const auto& kind : ModelKind::all())
        providers.emplace_back(kind.displayName(), kind.displayName());
    auto* provider = new SegmentedPicker(QStringLiteral("Provider"), providers);
    provider->setObjectName(QStringLiteral("providerPicker"));
    fitSegmentsInto(*provider, 270);
    m_providerPicker = provider;
    connect(provider, &SegmentedPicker::picked, this, [this](const std::string& value) {
        m_frame.chooseProvider(value);
        m_redraw.request();
        emit actionsChanged();
    });
    auto* workspace = new SegmentedPicker(QStringLiteral("Models workspace"),
        { { "analysis", "Analysis" }, { "compare", "Compare" }, { "activity", "Activity" } });
    workspace->setObjectName(QStringLiteral("workspacePicker"));
    workspace->setWidth(250);
    m_workspacePicker = workspace;
    connect(workspace, &SegmentedPicker::picked, this, [this](const std::string& value) {
        // Goes straight to the settings, not through the frame, because another workspace needs no
        // other retained rows.
        m_frame.settings().setWorkspace(value);
        m_redraw.request();
        emit actionsChanged();
    });
    auto* holder = new QWidget;
    // Uses the pickers' actual widths, since long titles can make the provider picker wider than
    // asked. At 270 and 250 the row needs 270 + 16 + 250 + 40 = 576; a narrower viewport gets the
    // pickers stacked.
    const int needed = provider->width() + 16 + workspace->width() + 2 * kPagePadding;
    if (viewport()->width() >= needed) {
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(provider);
        row->addSpacing(16);
        row->addStretch(1);
        row->addWidget(workspace);
    } else {
        auto* stack = AnalysisPieces::column(holder, 10);
        stack->addWidget(provider, 0, Qt::AlignLeft);
        stack->addWidget(workspace, 0, Qt::AlignLeft);
    }
    return holder;
}

QWidget* ModelAnalysisView::periodPicker()
{
    auto* picker = new SegmentedPicker(
        QStringLiteral("Recorded period"), { { "1", "24h" }, { "7", "7 days" }, { "30", "30 days" } });
    picker->setObjectName(QStringLiteral("periodPicker"));
    fitSegmentsInto(*picker, 195);
    connect(picker, &SegmentedPicker::picked, this, [this](const std::string& value) {
        // The values are the three numerals given to the picker above, so the conversion has
        // nothing to reject.
        m_frame.chooseDays(std::stoi(value));
        m_redraw.request();
        emit actionsChanged();
    });
    // The refill is stored and then run once, so the first fill and every later one share the same
    // code. The other pickers with refills do likewise.
    m_refills->emplace_back([this, picker] { picker->setCurrent(std::to_string(m_frame.settings().days())); });
    m_refills->back()();
    return picker;
}

SegmentedPicker::Choices ModelAnalysisView::windowChoices() const
{
    SegmentedPicker::Choices choices;
    // The raw window title is the value that gets stored; the label is only what the segment
    // shows.
    for (const auto& series : m_frame.series(m_frame.selectedKind()))
        choices.emplace_back(series->window, ModelWindowStyle::windowLabel(series->window));
    return choices;
}

QWidget* ModelAnalysisView::windowPicker()
{
    auto* picker = new SegmentedPicker(QStringLiteral("Allowance window"), windowChoices());
    picker->setObjectName(QStringLiteral("windowPicker"));
    connect(picker, &SegmentedPicker::picked, this, [this](const std::string& value) {
        m_frame.chooseWindow(value);
        m_redraw.request();
    });
    m_refills->emplace_back([this, picker] {
        // The choices are replaced first, so that the selection is looked up among the new ones.
        // It comes from the series the frame selected, not from the stored title, and so agrees
        // with the plot.
        picker->setChoices(windowChoices());
        const auto selected = m_frame.selectedSeries();
        picker->setCurrent(selected ? selected->window : std::string());
    });
    m_refills->back()();
    return picker;
}

std::optional<ModelConsumptionPlot> ModelAnalysisView::consumptionPlot() const
{
    auto series = m_frame.selectedSeries();
    if (!series)
        return std::nullopt;
    // Any stored alignment other than "cycle" plots by date, so an unlisted value does no harm
    // here. The plot shares ownership of the series and can go on showing it after the frame has
    // rebuilt its rows.
    return ModelConsumptionPlot { std::move(series), m_frame.domain(), m_frame.gapTolerance(),
        m_frame.settings().alignment() == "cycle", m_frame.inspection, m_frame.elapsedSelection, m_services.format };
}

UsageDriversContent ModelAnalysisView::driversContent(bool compact) const
{
    return UsageDriversContent::build(m_frame.selectedKind(), m_services.model.state().accountAnalysis,
        m_frame.settings().days(), compact, m_services.clock.now(), m_services.format);
}

QWidget* ModelAnalysisView::drivers(bool compact)
{
    auto* view = new ModelUsageDrivers(driversContent(compact), m_frame.selectedKind(), compact, [this] {
        m_frame.settings().setWorkspace("activity");
        m_redraw.request();
        emit actionsChanged();
    });
    view->setObjectName(QStringLiteral("usageDrivers"));
    // Not run at once as the pickers' refills are, because the view was constructed with its
    // content. The provider is read again on each run, since a change of provider may keep this
    // view.
    m_refills->emplace_back(
        [this, view, compact] { view->setContent(driversContent(compact), m_frame.selectedKind()); });
    return view;
}

void ModelAnalysisView::addWorkspace(QVBoxLayout* column, int width)
{
    const std::string workspace = m_frame.settings().workspace();
    if (workspace == "compare") {
        addCompare(column, width);
        return;
    }
    if (workspace == "activity") {
        ModelActivityExplorer::Inputs inputs { m_frame.selectedKind(), m_services.model.state().accountAnalysis,
            m_frame.settings().days(),
            [this](int days) {
                m_frame.chooseDays(days);
                m_redraw.request();
                emit actionsChanged();
            },
            width >= kWideConsumption, m_services.clock, m_services.format };
        // No refill is registered: the shape of this workspace is its whole snapshot, so any
        // change, the minute included, makes a new widget. The explorer's choices are kept in
        // m_explorer on the page and handed to each new one.
        auto* explorer = new ModelActivityExplorer(std::move(inputs), m_explorer);
        explorer->setObjectName(QStringLiteral("activityExplorer"));
        column->addWidget(explorer);
        return;
    }
    addAnalysis(column, width);
}

void ModelAnalysisView::addAnalysis(QVBoxLayout* column, int width)
{
    auto* topic = new SegmentedPicker(QStringLiteral("Analysis topic"),
        { { "consumption", "Consumption" }, { "drivers", "Usage drivers" }, { "fit", "Plan fit" } });
    topic->setObjectName(QStringLiteral("topicPicker"));
    // Set once without a refill, as the topic is part of the shape and choosing another builds the
    // workspace again.
    topic->setCurrent(m_frame.settings().topic());
    topic->setMaximumWidth(420);
    connect(topic, &SegmentedPicker::picked, this, [this](const std::string& value) {
        m_frame.settings().setTopic(value);
        m_redraw.request();
    });
    // Centred in a frame of at most 420 points that stands, like the rest of the column, at the
    // leading edge: centred on a wide page it would float away from the sections under it.
    auto* topicFrame = new QWidget;
    topicFrame->setMaximumWidth(420);
    auto* framed = new QHBoxLayout(topicFrame);
    framed->setContentsMargins(0, 0, 0, 0);
    framed->addWidget(topic, 0, Qt::AlignHCenter);
    column->addWidget(topicFrame);

    const std::string chosen = m_frame.settings().topic();
    if (chosen == "drivers") {
        // workspaceForm() makes the same test, so switching to or from Codex rebuilds the section
        // with or without this heading.
        if (m_frame.selectedKind() == ModelKind::codex())
            column->addWidget(AnalysisPieces::spread(
                AnalysisPieces::text("Daily account activity", TextStyle::headline), periodPicker()));
        column->addWidget(drivers(false));
    } else if (chosen == "fit") {
        // The plan fit brings its own period picker here, as nothing above it offers one.
        planFitSection(column, true);
    } else {
        consumptionSection(column, width);
    }
}

void ModelAnalysisView::consumptionSection(QVBoxLayout* column, int width)
{
    auto* section = new QWidget;
    auto* lines = AnalysisPieces::column(section, 12);
    lines->addWidget(
        AnalysisPieces::spread(AnalysisPieces::text("Allowance consumption", TextStyle::headline), periodPicker()));
    const ModelKind kind = m_frame.selectedKind();
    // Each condition that adds or drops a widget in this section has its flag in workspaceForm().
    // A new condition needs one there too, or the refills would run on widgets that no longer suit
    // the data.
    if (!m_frame.series(kind).empty())
        lines->addWidget(windowPicker());
    if (auto plot = consumptionPlot()) {
        if (!plot->series->cycles.empty()) {
            auto* alignment = new SegmentedPicker(
                QStringLiteral("History alignment"), { { "date", "By date" }, { "cycle", "Since reset" } });
            alignment->setObjectName(QStringLiteral("alignmentPicker"));
            alignment->setWidth(205);
            connect(alignment, &SegmentedPicker::picked, this, [this](const std::string& value) {
                m_frame.chooseAlignment(value);
                m_redraw.request();
            });
            m_refills->emplace_back([this, alignment] { alignment->setCurrent(m_frame.settings().alignment()); });
            m_refills->back()();
            lines->addWidget(alignment);
        }
        auto* view = new ModelConsumptionPlotView(
            std::move(*plot), [this](std::optional<Date> selection, std::optional<double> elapsed) {
                m_frame.inspection = selection;
                m_frame.elapsedSelection = elapsed;
                // The plot shows the selection already; only the inspector beside it follows.
                PartInputs& shown = m_workspaces.at("analysis").inputs;
                // With the selection written into the kept snapshot, the next redraw finds it
                // equal and does not run every refill for a move of the pointer.
                shown.inspection = selection;
                shown.elapsedSelection = elapsed;
                redrawInspector();
            });
        view->setObjectName(QStringLiteral("consumptionPlot"));
        m_consumption = view->chart();
        // The form of the workspace keeps a plot of the same form (workspaceForm).
        m_refills->emplace_back([this, view] { view->setPlot(*consumptionPlot()); });
        lines->addWidget(view);
        lines->addWidget(AnalysisPieces::divider());
        lines->addWidget(drivers(true));
    } else {
        lines->addWidget(AnalysisPieces::emptyState("chart.xyaxis.line", "No retained allowance history",
            "New confirmed readings will appear here. Connection and freshness details remain below."));
    }

    auto* side = new QWidget;
    // Must be set before the call below, which returns at once without a column. The inspector is
    // made whether or not there is a plot.
    m_inspectorColumn = AnalysisPieces::column(side, 12);
    redrawInspector();
    m_refills->emplace_back([this] { redrawInspector(); });
    // The width belongs to the workspace's shape, so crossing the limit builds the section again
    // in the other arrangement.
    if (width >= kWideConsumption) {
        column->addWidget(AnalysisPieces::besides(section, side, 220, 20));
    } else {
        column->addWidget(section);
        column->addWidget(AnalysisPieces::divider());
        column->addWidget(side);
    }
}

// Serves the first build, the refills and every move of the chart's selection. The inspector is
// made on the first call and kept, and equal content leaves it untouched, which keeps moving over
// the chart cheap.
void ModelAnalysisView::redrawInspector()
{
    if (!m_inspectorColumn)
        return;
    auto content = InspectorContent::build(m_frame);
    if (m_inspector && content == m_inspectorContent)
        return;
    if (!m_inspector) {
        m_inspector = new ObservationInspector;
        m_inspector->setObjectName(QStringLiteral("inspector"));
        m_inspectorColumn->addWidget(m_inspector);
    }
    m_inspector->setContent(content, ModelWindowStyle::color(m_frame.selectedKind()));
    m_inspectorContent = std::move(content);
}

// The period picker is left out when comparing, because the heading of the compare workspace
// already has one.
void ModelAnalysisView::planFitSection(QVBoxLayout* column, bool period)
{
    column->addWidget(AnalysisPieces::spread(
        AnalysisPieces::text("Patterns across resets", TextStyle::headline), period ? periodPicker() : nullptr));
    if (!m_frame.series(m_frame.selectedKind()).empty())
        column->addWidget(windowPicker());
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("planFit"));
    auto* lines = AnalysisPieces::column(holder, 12);
    auto content = planFitContent();
    AnalysisSections::planFit(lines, content, ModelWindowStyle::color(m_frame.selectedKind()));
    // Remembers the content and kind last drawn, which is why the lambda is mutable. A minute that
    // changes nothing visible leaves the section alone. The kind is compared as well because the
    // colour follows it, even when the content is equal.
    m_refills->emplace_back([this, lines, kind = m_frame.selectedKind(), shown = std::move(content)]() mutable {
        auto next = planFitContent();
        const ModelKind selected = m_frame.selectedKind();
        if (next == shown && selected == kind)
            return;
        // The section is appended to the layout, so the former lines must go first or both would
        // show.
        clearLayout(lines);
        AnalysisSections::planFit(lines, next, ModelWindowStyle::color(selected));
        shown = std::move(next);
        kind = selected;
    });
    column->addWidget(holder);
}

PlanFitContent ModelAnalysisView::planFitContent() const
{
    // The temporary shared pointer lives until build() returns, so the raw pointer is good for
    // this call. It is null when no series is selected.
    return PlanFitContent::build(
        m_frame.selectedSeries().get(), m_frame.now(), m_frame.gapTolerance(), m_services.format);
}

void ModelAnalysisView::addCompare(QVBoxLayout* column, int width)
{
    column->addWidget(
        AnalysisPieces::spread(AnalysisPieces::text("Compare providers", TextStyle::headline), periodPicker()));
    column->addWidget(AnalysisPieces::note("Separate allowance histories over the same dates. Equal percentages do not "
                                           "represent equal amounts of work."));
    const int columns = comparisonColumns(width);
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("compareGrid"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(16);
    layout->setHorizontalSpacing(12);
    const auto kinds = ModelKind::all();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const ModelKind& kind = kinds[i];
        ModelComparisonColumn entry { kind, m_frame.series(kind), m_frame.currentRows(kind), m_frame.domain(),
            m_frame.readingStatus(kind), [this, name = kind.displayName()] {
                // Both choices are stored before the one redraw is asked for, so the page goes
                // straight to this provider's analysis.
                m_frame.chooseProvider(name);
                m_frame.settings().setWorkspace("analysis");
                m_redraw.request();
                emit actionsChanged();
            } };
        auto* cell = new ModelComparisonColumnView(std::move(entry));
        // Only the dates and the status move with the minute. The rows need no refill, since new
        // ones change the shape and build the cells again.
        m_refills->emplace_back([this, cell, kind] { cell->setTime(m_frame.domain(), m_frame.readingStatus(kind)); });
        cell->openButton()->setObjectName(QString::fromStdString("compare:" + kind.rawValue));
        // Fills the grid row by row: with three columns the fifth kind, i = 4, lands in row 1,
        // column 1.
        layout->addWidget(cell, static_cast<int>(i) / columns, static_cast<int>(i) % columns, Qt::AlignTop);
    }
    // Equal stretches give the columns an even share of the width.
    for (int c = 0; c < columns; ++c)
        layout->setColumnStretch(c, 1);
    column->addWidget(grid);
    column->addWidget(AnalysisPieces::divider());
    auto* detail = AnalysisPieces::text({}, TextStyle::headline);
    m_refills->emplace_back([this, detail] {
        detail->setText(QString::fromStdString(m_frame.settings().provider() + " \u00b7 reset-cycle detail"));
    });
    m_refills->back()();
    column->addWidget(detail);
    planFitSection(column, false);
}

QWidget* ModelAnalysisView::details()
{
    // Cleared first because only the readings page sets it again; while it is null, refillLedger()
    // does nothing.
    m_ledger = nullptr;
    auto* holder = new QWidget;
    auto* column = AnalysisPieces::column(holder, 12);
    auto* disclosure = new DisclosureButton(QStringLiteral("Reading details and service status"));
    disclosure->setObjectName(QStringLiteral("detailsDisclosure"));
    // A chevron shows that the title opens something and whether it is open.
    disclosure->setTitles(disclosure->text(), disclosure->text(), true);
    disclosure->setFont(TextStyles::font(TextStyle::callout));
    disclosure->setExpanded(m_detailsExpanded);
    // Connected after the initial state is set, so building the details cannot report itself as a
    // click and ask for another redraw.
    connect(
        disclosure, &DisclosureButton::expandedChanged, this, [this](bool expanded) { setDetailsExpanded(expanded); });
    column->addWidget(disclosure, 0, Qt::AlignLeft);
    // The part ends here when closed, which is why detailsInputs() compares nothing else in that
    // state.
    if (!m_detailsExpanded)
        return holder;
    auto* content = new QWidget;
    auto* lines = AnalysisPieces::column(content, 12);
    lines->setContentsMargins(0, 10, 0, 0);
    auto* page = new SegmentedPicker(QStringLiteral("Reading detail"),
        { { "current", "Current limits" }, { "readings", "Readings" }, { "status", "Service & freshness" } });
    page->setObjectName(QStringLiteral("detailPicker"));
    const std::string chosen = m_frame.settings().detailPage();
    // An unlisted stored page marks the readings segment, in step with the last branch below,
    // which shows the ledger for it.
    page->setCurrent(chosen == "current" || chosen == "status" ? chosen : "readings");
    connect(page, &SegmentedPicker::picked, this, [this](const std::string& value) {
        m_frame.settings().setDetailPage(value);
        m_redraw.request();
    });
    lines->addWidget(page, 0, Qt::AlignLeft);
    ReadingTables tables;
    tables.format = m_services.format;
    // A time zone whose identifier gives no calendar falls back to the current one.
    tables.calendar = Calendar::named(m_services.format.zone.id().toStdString()).value_or(Calendar::current());
    if (chosen == "current") {
        lines->addWidget(new AnalysisSection(QStringLiteral("Current reported limits"),
            AnalysisSections::currentLimitsTable(m_frame.currentLimitRows(), tables), std::nullopt, true));
    } else if (chosen == "status") {
        auto* status = AnalysisSections::serviceAndFreshness(
            ServiceFreshnessContent::build(m_frame), [this] { m_services.model.openSettings("accounts"); });
        status->setObjectName(QStringLiteral("serviceAndFreshness"));
        lines->addWidget(status);
    } else {
        m_ledger = new ReadingLedgerModel(m_frame.visibleRowRefs(), tables);
        // Recorded together with the rows, so the refillLedger() call later in the same redraw
        // finds the new ledger up to date.
        m_ledgerSource = ledgerSource();
        auto* section = new AnalysisSection(
            QStringLiteral("Reading ledger"), AnalysisSections::readingLedger(m_ledger), std::nullopt, true);
        // The ledger stays open across choices and its panel is painted with every redraw.
        section->keepImage();
        lines->addWidget(section);
    }
    column->addWidget(content);
    return holder;
}

} // namespace tallyvane
