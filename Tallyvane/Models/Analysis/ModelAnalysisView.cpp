#include "Tallyvane/Models/Analysis/ModelAnalysisView.h"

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
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Models/Analysis/ActivityExplorerView.h"
#include "Tallyvane/Models/Analysis/AnalysisPieces.h"
#include "Tallyvane/Models/Analysis/AnalysisSections.h"
#include "Tallyvane/Models/Analysis/ModelAnalysisExport.h"
#include "Tallyvane/Models/Analysis/UsageDriversView.h"
#include "Tallyvane/Models/Plots/ModelComparisonColumnView.h"
#include "Tallyvane/Models/Plots/ModelConsumptionPlotView.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

namespace {

constexpr int kWideConsumption = 760;
constexpr int kPagePadding = 20;

} // namespace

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
    m_column->addStretch(1);
    setWidget(page);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_minute->setInterval(60'000);
    m_minute->setTimerType(Qt::PreciseTimer);
    connect(m_minute, &QTimer::timeout, this, &ModelAnalysisView::tick);
    m_minute->start();
    connect(&m_services.store, &UsageStore::detailedChanged, this, [this] {
        m_frame.reload();
        dataChanged();
        emit actionsChanged();
    });
    connect(&m_services.store, &UsageStore::changed, this, [this] {
        dataChanged();
        emit actionsChanged();
    });
    connect(&m_services.model.journal(), &RuntimeJournal::refreshesChanged, this, &ModelAnalysisView::dataChanged);
}

void ModelAnalysisView::dataChanged()
{
    ++m_dataChanges;
    scheduleRedraw();
}

int ModelAnalysisView::comparisonColumns(int width)
{
    return width >= 800 ? 3 : width >= 580 ? 2 : 1;
}

void ModelAnalysisView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    if (!m_appeared)
        appear();
}

void ModelAnalysisView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (viewport()->width() != m_builtWidth)
        scheduleRedraw();
}

void ModelAnalysisView::appear()
{
    m_appeared = true;
    m_frame.appear();
    redraw();
    emit actionsChanged();
}

void ModelAnalysisView::tick()
{
    m_frame.tick(m_services.clock.now());
    redraw();
}

MeterPageActions ModelAnalysisView::actions() const
{
    MeterPageActions actions;
    actions.refresh = [this] { m_services.store.refresh(); };
    actions.canRefresh = m_services.model.state().settings.models.collect;
    actions.exportCSV = [this] { const_cast<ModelAnalysisView*>(this)->exportCSV(); };
    actions.canExport = ModelAnalysisExport::canExport(m_frame, m_services.model.state().accountAnalysis);
    return actions;
}

void ModelAnalysisView::exportCSV()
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
    scheduleRedraw();
}

void ModelAnalysisView::scheduleRedraw()
{
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    QTimer::singleShot(0, this, [this] {
        m_redrawPending = false;
        redraw();
    });
}

void ModelAnalysisView::redraw()
{
    // The explorer's choices (not its sort) start afresh for another provider.
    const ModelKind kind = m_frame.selectedKind();
    if (m_explorerKind && *m_explorerKind != kind) {
        const bool descending = m_explorer.descending;
        m_explorer = {};
        m_explorer.descending = descending;
    }
    m_explorerKind = kind;

    const int width = viewport()->width();
    m_builtWidth = width;
    const PartInputs current = inputs(width);
    // Each part keeps what it does not read out of its inputs.
    const bool replaced = place(m_header,
        { .width = width, .kinds = current.kinds, .provider = current.provider, .workspace = current.workspace },
        [this] { return header(); });
    PartInputs shown = current;
    shown.detailPage.clear();
    shown.detailsExpanded = false;
    const bool followed = followMinute(shown);
    const bool replacedWorkspace
        = !followed && place(m_workspace, std::move(shown), [this, width] { return workspace(width); });
    const bool replacedDetails = place(m_details, detailsInputs(current), [this] { return this->details(); });
    if (replaced || followed || replacedWorkspace || replacedDetails) {
        // The scroll range follows the page at once, as it does for a new page, so a scroll
        // position set after the redraw holds.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &request);
    }
}

ModelAnalysisView::PartInputs ModelAnalysisView::inputs(int width) const
{
    const ModelAnalysisSettings& settings = m_frame.settings();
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
        .detailsExpanded = m_detailsExpanded };
    for (const auto& kind : ModelKind::all())
        inputs.kinds.push_back(kind.rawValue);
    return inputs;
}

ModelAnalysisView::PartInputs ModelAnalysisView::detailsInputs(const PartInputs& current)
{
    // Closed, the details are the disclosure alone. Open, the ledger shows the retained rows of the
    // provider (of every provider when comparing) in absolute times, the current limits the latest
    // readings; only the service status reads the time.
    PartInputs details { .detailsExpanded = current.detailsExpanded };
    if (!current.detailsExpanded)
        return details;
    details.rows = current.rows;
    details.kinds = current.kinds;
    details.provider = current.provider;
    details.workspace = current.workspace;
    details.detailPage = current.detailPage;
    if (current.detailPage == "current" || current.detailPage == "status")
        details.data = current.data;
    if (current.detailPage == "status")
        details.now = current.now;
    return details;
}

bool ModelAnalysisView::place(Part& part, PartInputs inputs, const std::function<QWidget*()>& build)
{
    if (part.widget && part.inputs == inputs)
        return false;
    delete part.widget;
    part.widget = build();
    part.inputs = std::move(inputs);
    m_column->insertWidget(part.index, part.widget);
    // A layout shows a widget added to a shown page only from the event loop; the page is drawn now.
    part.widget->show();
    return true;
}

bool ModelAnalysisView::followMinute(const PartInputs& shown)
{
    if (!m_workspace.widget || !m_workspaceFollowsMinute || m_workspace.inputs.now == shown.now)
        return false;
    PartInputs moved = m_workspace.inputs;
    moved.now = shown.now;
    if (moved != shown)
        return false;
    for (const auto& follow : m_minuteFollowers)
        follow();
    m_workspace.inputs = shown;
    return true;
}

QWidget* ModelAnalysisView::header()
{
    std::vector<std::pair<std::string, std::string>> providers;
    for (const auto& kind : ModelKind::all())
        providers.emplace_back(kind.displayName(), kind.displayName());
    auto* provider = new SegmentedPicker(QStringLiteral("Provider"), providers);
    provider->setObjectName(QStringLiteral("providerPicker"));
    provider->setCurrent(m_frame.settings().provider());
    provider->setMinimumWidth(270);
    connect(provider, &SegmentedPicker::picked, this, [this](const std::string& value) {
        m_frame.chooseProvider(value);
        scheduleRedraw();
        emit actionsChanged();
    });
    auto* workspace = new SegmentedPicker(QStringLiteral("Models workspace"),
        { { "analysis", "Analysis" }, { "compare", "Compare" }, { "activity", "Activity" } });
    workspace->setObjectName(QStringLiteral("workspacePicker"));
    workspace->setCurrent(m_frame.settings().workspace());
    workspace->setFixedWidth(250);
    connect(workspace, &SegmentedPicker::picked, this, [this](const std::string& value) {
        m_frame.settings().setWorkspace(value);
        scheduleRedraw();
        emit actionsChanged();
    });
    auto* holder = new QWidget;
    const int needed = provider->sizeHint().width() + 16 + 250 + 2 * kPagePadding;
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
    picker->setCurrent(std::to_string(m_frame.settings().days()));
    picker->setFixedWidth(195);
    connect(picker, &SegmentedPicker::picked, this, [this](const std::string& value) {
        m_frame.chooseDays(std::stoi(value));
        scheduleRedraw();
        emit actionsChanged();
    });
    return picker;
}

QWidget* ModelAnalysisView::windowPicker()
{
    SegmentedPicker::Choices choices;
    for (const auto& series : m_frame.series(m_frame.selectedKind()))
        choices.emplace_back(series->window, ModelWindowStyle::windowLabel(series->window));
    auto* picker = new SegmentedPicker(QStringLiteral("Allowance window"), choices);
    picker->setObjectName(QStringLiteral("windowPicker"));
    const auto selected = m_frame.selectedSeries();
    picker->setCurrent(selected ? selected->window : std::string());
    connect(picker, &SegmentedPicker::picked, this, [this](const std::string& value) {
        m_frame.chooseWindow(value);
        scheduleRedraw();
    });
    return picker;
}

UsageDriversContent ModelAnalysisView::driversContent(bool compact) const
{
    return UsageDriversContent::build(m_frame.selectedKind(), m_services.model.state().accountAnalysis,
        m_frame.settings().days(), compact, m_services.clock.now(), m_services.format);
}

QWidget* ModelAnalysisView::drivers(bool compact)
{
    auto* view = new UsageDriversView(driversContent(compact), m_frame.selectedKind(), compact, [this] {
        m_frame.settings().setWorkspace("activity");
        scheduleRedraw();
        emit actionsChanged();
    });
    view->setObjectName(QStringLiteral("usageDrivers"));
    m_minuteFollowers.emplace_back([this, view, compact] { view->setContent(driversContent(compact)); });
    return view;
}

QWidget* ModelAnalysisView::workspace(int width)
{
    m_consumption = nullptr;
    m_inspector = nullptr;
    m_inspectorColumn = nullptr;
    m_minuteFollowers.clear();
    auto* holder = new QWidget;
    addWorkspace(AnalysisPieces::column(holder, 16), width);
    return holder;
}

void ModelAnalysisView::addWorkspace(QVBoxLayout* column, int width)
{
    const std::string workspace = m_frame.settings().workspace();
    m_workspaceFollowsMinute = workspace != "activity";
    if (workspace == "compare") {
        addCompare(column, width);
        return;
    }
    if (workspace == "activity") {
        ActivityExplorerView::Inputs inputs { m_frame.selectedKind(), m_services.model.state().accountAnalysis,
            m_frame.settings().days(),
            [this](int days) {
                m_frame.chooseDays(days);
                scheduleRedraw();
                emit actionsChanged();
            },
            width >= kWideConsumption, m_services.clock, m_services.format };
        auto* explorer = new ActivityExplorerView(std::move(inputs), m_explorer);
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
    topic->setCurrent(m_frame.settings().topic());
    topic->setMaximumWidth(420);
    connect(topic, &SegmentedPicker::picked, this, [this](const std::string& value) {
        m_frame.settings().setTopic(value);
        scheduleRedraw();
    });
    column->addWidget(topic, 0, Qt::AlignHCenter);

    const std::string chosen = m_frame.settings().topic();
    if (chosen == "drivers") {
        if (m_frame.selectedKind() == ModelKind::codex())
            column->addWidget(AnalysisPieces::spread(
                AnalysisPieces::text("Daily account activity", TextStyle::headline), periodPicker()));
        column->addWidget(drivers(false));
    } else if (chosen == "fit") {
        addPlanFit(column, true);
    } else {
        addConsumption(column, width);
    }
}

void ModelAnalysisView::addConsumption(QVBoxLayout* column, int width)
{
    auto* section = new QWidget;
    auto* lines = AnalysisPieces::column(section, 12);
    lines->addWidget(
        AnalysisPieces::spread(AnalysisPieces::text("Allowance consumption", TextStyle::headline), periodPicker()));
    const ModelKind kind = m_frame.selectedKind();
    if (!m_frame.series(kind).empty())
        lines->addWidget(windowPicker());
    if (auto series = m_frame.selectedSeries()) {
        if (!series->cycles.empty()) {
            auto* alignment = new SegmentedPicker(
                QStringLiteral("History alignment"), { { "date", "By date" }, { "cycle", "Since reset" } });
            alignment->setObjectName(QStringLiteral("alignmentPicker"));
            alignment->setCurrent(m_frame.settings().alignment());
            alignment->setFixedWidth(205);
            connect(alignment, &SegmentedPicker::picked, this, [this](const std::string& value) {
                m_frame.chooseAlignment(value);
                scheduleRedraw();
            });
            lines->addWidget(alignment);
        }
        ModelConsumptionPlot plot { std::move(series), m_frame.domain(), m_frame.gapTolerance(),
            m_frame.settings().alignment() == "cycle", m_frame.inspection, m_frame.elapsedSelection,
            m_services.format };
        auto* view = new ModelConsumptionPlotView(
            std::move(plot), [this](std::optional<Date> selection, std::optional<double> elapsed) {
                m_frame.inspection = selection;
                m_frame.elapsedSelection = elapsed;
                // The plot shows the selection already; only the inspector beside it follows.
                m_workspace.inputs.inspection = selection;
                m_workspace.inputs.elapsedSelection = elapsed;
                redrawInspector();
            });
        view->setObjectName(QStringLiteral("consumptionPlot"));
        m_consumption = view->chart();
        m_minuteFollowers.emplace_back([this, view] { view->setDomain(m_frame.domain()); });
        lines->addWidget(view);
        lines->addWidget(AnalysisPieces::divider());
        lines->addWidget(drivers(true));
    } else {
        lines->addWidget(AnalysisPieces::emptyState("No retained allowance history",
            "New confirmed readings will appear here. Connection and freshness details remain below."));
    }

    auto* side = new QWidget;
    m_inspectorColumn = AnalysisPieces::column(side, 12);
    redrawInspector();
    m_minuteFollowers.emplace_back([this] { redrawInspector(); });
    if (width >= kWideConsumption) {
        column->addWidget(AnalysisPieces::besides(section, side, 220, 20));
    } else {
        column->addWidget(section);
        column->addWidget(AnalysisPieces::divider());
        column->addWidget(side);
    }
}

void ModelAnalysisView::redrawInspector()
{
    if (!m_inspectorColumn)
        return;
    auto content = InspectorContent::build(m_frame);
    if (m_inspector && content == m_inspectorContent)
        return;
    delete m_inspector;
    m_inspector = AnalysisSections::inspector(content, ModelWindowStyle::color(m_frame.selectedKind()));
    m_inspectorContent = std::move(content);
    m_inspector->setObjectName(QStringLiteral("inspector"));
    m_inspectorColumn->addWidget(m_inspector);
}

void ModelAnalysisView::addPlanFit(QVBoxLayout* column, bool period)
{
    column->addWidget(
        AnalysisPieces::spread(AnalysisPieces::text("Plan fit and patterns across resets", TextStyle::headline),
            period ? periodPicker() : nullptr));
    if (!m_frame.series(m_frame.selectedKind()).empty())
        column->addWidget(windowPicker());
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("planFit"));
    auto* lines = AnalysisPieces::column(holder, 12);
    const QColor tint = ModelWindowStyle::color(m_frame.selectedKind());
    auto content = planFitContent();
    AnalysisSections::planFit(lines, content, tint);
    m_minuteFollowers.emplace_back([this, lines, tint, shown = std::move(content)]() mutable {
        auto next = planFitContent();
        if (next == shown)
            return;
        clearLayout(lines);
        AnalysisSections::planFit(lines, next, tint);
        shown = std::move(next);
    });
    column->addWidget(holder);
}

PlanFitContent ModelAnalysisView::planFitContent() const
{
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
                m_frame.chooseProvider(name);
                m_frame.settings().setWorkspace("analysis");
                scheduleRedraw();
                emit actionsChanged();
            } };
        auto* cell = new ModelComparisonColumnView(std::move(entry));
        m_minuteFollowers.emplace_back(
            [this, cell, kind] { cell->setTime(m_frame.domain(), m_frame.readingStatus(kind)); });
        cell->openButton()->setObjectName(QString::fromStdString("compare:" + kind.rawValue));
        layout->addWidget(cell, static_cast<int>(i) / columns, static_cast<int>(i) % columns, Qt::AlignTop);
    }
    for (int c = 0; c < columns; ++c)
        layout->setColumnStretch(c, 1);
    column->addWidget(grid);
    column->addWidget(AnalysisPieces::divider());
    column->addWidget(
        AnalysisPieces::text(m_frame.settings().provider() + " \u00b7 reset-cycle detail", TextStyle::headline));
    addPlanFit(column, false);
}

QWidget* ModelAnalysisView::details()
{
    auto* holder = new QWidget;
    auto* column = AnalysisPieces::column(holder, 12);
    auto* disclosure = new DisclosureButton(QStringLiteral("Reading details and service status"));
    disclosure->setObjectName(QStringLiteral("detailsDisclosure"));
    disclosure->setExpanded(m_detailsExpanded);
    connect(
        disclosure, &DisclosureButton::expandedChanged, this, [this](bool expanded) { setDetailsExpanded(expanded); });
    column->addWidget(disclosure, 0, Qt::AlignLeft);
    if (!m_detailsExpanded)
        return holder;
    auto* content = new QWidget;
    auto* lines = AnalysisPieces::column(content, 12);
    lines->setContentsMargins(0, 10, 0, 0);
    auto* page = new SegmentedPicker(QStringLiteral("Reading detail"),
        { { "current", "Current limits" }, { "readings", "Readings" }, { "status", "Service & freshness" } });
    page->setObjectName(QStringLiteral("detailPicker"));
    const std::string chosen = m_frame.settings().detailPage();
    page->setCurrent(chosen == "current" || chosen == "status" ? chosen : "readings");
    connect(page, &SegmentedPicker::picked, this, [this](const std::string& value) {
        m_frame.settings().setDetailPage(value);
        scheduleRedraw();
    });
    lines->addWidget(page, 0, Qt::AlignLeft);
    ReadingTables tables;
    tables.format = m_services.format;
    tables.calendar = Calendar::named(m_services.format.zone.id().toStdString()).value_or(Calendar::current());
    if (chosen == "current") {
        lines->addWidget(new AnalysisSection(QStringLiteral("Current reported limits"),
            AnalysisSections::currentLimits(m_frame.currentLimitRows(), tables), std::nullopt, true));
    } else if (chosen == "status") {
        auto* status = AnalysisSections::serviceAndFreshness(
            ServiceFreshnessContent::build(m_frame), [this] { m_services.model.openSettings("accounts"); });
        status->setObjectName(QStringLiteral("serviceAndFreshness"));
        lines->addWidget(status);
    } else {
        lines->addWidget(new AnalysisSection(QStringLiteral("Reading ledger"),
            AnalysisSections::readingLedger(m_frame.visibleRowRefs(), tables), std::nullopt, true));
    }
    column->addWidget(content);
    return holder;
}

} // namespace tallyvane
