#include "Tallyvane/Models/Page/ModelsWorkspace.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/RefreshIntervals.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Models/Page/AllowanceCsv.h"
#include "Tallyvane/Models/Page/ModelProviderPage.h"
#include "Tallyvane/Models/Page/ModelWhereItWent.h"
#include "Tallyvane/Models/Page/ModelWhereItWentSection.h"
#include "Tallyvane/Models/Page/ModelsSummaryPage.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/ModelsUsage/LocalUsageStore.h"

namespace tallyvane {

ModelsWorkspace::ModelsWorkspace(Services services, QWidget* parent)
    : QScrollArea(parent)
    , m_services(std::move(services))
    , m_calendar(m_services.calendar.value_or(Calendar::current()))
    , m_now(m_services.clock.now())
    , m_minute(new QTimer(this))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_minute->setInterval(60'000);
    m_minute->setTimerType(Qt::PreciseTimer);
    connect(m_minute, &QTimer::timeout, this, &ModelsWorkspace::tick);
    m_minute->start();
    connect(&m_services.store, &UsageStore::changed, this, [this] { m_redraw.request(); });
    connect(&m_services.store, &UsageStore::detailedChanged, this, [this] {
        // A new reading is judged against a current clock at once.
        m_now = m_services.clock.now();
        m_redraw.request();
        emit actionsChanged();
    });
    connect(&m_services.local, &LocalUsageStore::changed, this, [this] { m_redraw.request(); });
    connect(&m_services.defaults, &DefaultsStore::changed, this, [this](const QString& key) {
        if (key == QLatin1String(kPageKey) || key == QLatin1String(ModelWhereItWent::kTabKey)
            || key == QLatin1String(ModelWhereItWent::kDaysKey))
            m_redraw.request();
    });
    redraw();
    // The sections hold colours of the appearance they were made in (the provider's, the system's):
    // the desktop turning light or dark draws the page again on the next turn, not at the next
    // minute; not at once, while Qt still tells every widget of the change (a redraw removes some).
    // The first call, made by `follow` itself, finds the page just drawn.
    PaletteFollower::follow(*this, PaletteFollower::Aspect::content, [this, drawn = false]() mutable {
        if (std::exchange(drawn, true))
            m_redraw.request();
    });
}

std::optional<ModelKind> ModelsWorkspace::shownKind() const
{
    const auto key = m_services.defaults.text(kPageKey);
    return key ? ModelKind::fromText(*key) : std::nullopt;
}

void ModelsWorkspace::open(const ModelKind& kind)
{
    m_services.defaults.set(kPageKey, { kind.rawValue });
}

MeterPageActions ModelsWorkspace::actions() const
{
    MeterPageActions actions;
    actions.refresh = [this] {
        m_services.store.refresh();
        m_services.local.refresh(0);
    };
    actions.canRefresh = m_services.model.state().settings.models.collect;
    actions.exportCSV = [this] { const_cast<ModelsWorkspace*>(this)->exportCSV(); };
    actions.canExport = !m_services.store.detailed().empty();
    return actions;
}

void ModelsWorkspace::exportCSV()
{
    const auto kind = shownKind();
    const std::vector<QuotaObservation> rows(m_services.store.detailed().begin(), m_services.store.detailed().end());
    AnalysisExport::saveCSV(AllowanceCsv::fileName(kind), AllowanceCsv::rows(rows, kind),
        m_services.panels ? *m_services.panels : AnalysisExport::desktopPanels(this));
}

void ModelsWorkspace::tick()
{
    m_now = m_services.clock.now();
    redraw();
}

ModelPageContext ModelsWorkspace::context() const
{
    LocalUsageLookup lookup {
        [this](LocalUsageTool tool) { return m_services.local.hourIndex(tool); },
        [this](LocalUsageTool tool) { return m_services.local.hasFolder(tool); },
    };
    ModelPageContext context;
    context.all = ModelInsights::makeAll(m_services.store.insightSources(lookup), m_now);
    context.width = viewport()->width();
    context.now = m_now;
    context.calendar = m_calendar;
    context.format = m_services.format;
    context.intervalSeconds = RefreshIntervals::models(m_services.model.state().settings).count();
    return context;
}

ProviderPageFoot::Sources ModelsWorkspace::footSources() const
{
    return { m_services.model.state().modelReadings, m_services.store.detailed(),
        m_services.model.journal().refreshes() };
}

void ModelsWorkspace::redraw()
{
    const auto context = this->context();
    const auto kind = shownKind();
    m_builtWidth = context.width;
    const ModelInsights* shown = nullptr;
    if (kind)
        for (const auto& insights : context.all)
            if (insights.kind == *kind)
                shown = &insights;
    if (shown) {
        const auto whereItWent = [&](LocalUsageTool tool, const ModelInsights& insights) {
            return ModelWhereItWentSection::section(
                { tool, ModelWhereItWentSection::Reading::of(tool, m_services.local, m_services.defaults), insights,
                    context, m_services.defaults, m_expanded, [this] { m_redraw.request(); },
                    [this, tool](
                        const LocalUsageStore::FolderQuestion& ask) { m_services.local.chooseFolder(tool, ask); } });
        };
        const auto foot = [&](const ModelInsights& insights) {
            // The page is filled again only for the same provider, whose foot takes the new readings in place.
            const auto make = [&insights, &context, this](QWidget* kept) {
                return ProviderPageFoot::foot(insights, context, footSources(), m_foot, kept);
            };
            return SectionColumn::Section { insights.kind.rawValue, [make] { return make(nullptr); },
                [make](QWidget& kept) { make(&kept); } };
        };
        // The same provider's page is filled again in place.
        if (m_providerPage && m_pageKind == shown->kind) {
            ModelProviderPage::fill(*m_providerPage, *shown, context, whereItWent, foot);
            return;
        }
        m_foot = {};
        auto* page = ModelProviderPage::build(*shown, context, whereItWent, foot);
        present(page);
        m_providerPage = page;
        m_pageKind = shown->kind;
        return;
    }
    const auto ledger = [this](LocalUsageTool tool) { return m_services.local.hourIndex(tool).get(); };
    const auto open = [this](const ModelKind& chosen) { this->open(chosen); };
    // The summary shown is filled again in place.
    if (m_summary) {
        m_summary->fill(context, ledger, open);
        return;
    }
    auto* summary = ModelsSummaryPage::build(context, ledger, open);
    present(summary);
    m_summary = summary;
}

void ModelsWorkspace::present(QWidget* page)
{
    const int scroll = verticalScrollBar()->value();
    const auto frame = makeAnalysisPage();
    frame.column->addWidget(page);
    // The page shown before goes with its frame.
    m_providerPage = nullptr;
    m_pageKind.reset();
    m_summary = nullptr;
    m_page = page;
    setWidget(frame.page);
    verticalScrollBar()->setValue(scroll);
}

void ModelsWorkspace::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    const int width = viewport()->width();
    const auto crosses = [&](int threshold) { return (width >= threshold) != (m_builtWidth >= threshold); };
    // Built again at once, not on the next turn: a page made before it was placed (on a live
    // appearance switch the window's pages are made again) would otherwise be drawn in the
    // arrangement of its unplaced width whenever the window's update comes first.
    if (crosses(ModelPageContext::kCardRowWidth) || crosses(ModelPageContext::kSideBySideWidth))
        redraw();
}

void ModelsWorkspace::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // A key naming a provider that has gone goes back to the summary.
    const auto key = m_services.defaults.text(kPageKey);
    if (key && *key != "all" && !ModelKind::fromText(*key))
        m_services.defaults.set(kPageKey, { std::string("all") });
    m_services.local.refresh(120);
}

} // namespace tallyvane
