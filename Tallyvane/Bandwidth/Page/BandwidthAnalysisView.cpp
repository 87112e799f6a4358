/*
 * Holds the state of the bandwidth page and decides when it is drawn. Setters of stored choices
 * write to the defaults first and then call reloadState(), which reads m_state back. The
 * application rows are a cache that refreshActivityRows() fills for the current range, so a change
 * of range must reload the state, rebuild the rows and draw, in that order. Timer, model, store
 * and event signals go through scheduleRedraw(), which merges them into one redraw(). That updates
 * the fixed widgets and either refreshes the page shown or replaces it.
 */
#include "Tallyvane/Bandwidth/Page/BandwidthAnalysisView.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Page/AppActivityRows.h"
#include "Tallyvane/Bandwidth/Page/AppDetailView.h"
#include "Tallyvane/Bandwidth/Page/AppTrafficSection.h"
#include "Tallyvane/Bandwidth/Page/BandwidthRange.h"
#include "Tallyvane/Bandwidth/Page/NetworkPage.h"
#include "Tallyvane/Bandwidth/Page/PageWidgets.h"
#include "Tallyvane/Bandwidth/Page/SpeedTestPage.h"
#include "Tallyvane/Bandwidth/Page/TrafficCsv.h"
#include "Tallyvane/Bandwidth/Page/TrafficPage.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"

namespace tallyvane {

namespace {

// Pairs the two arrays by index, so they must keep the same length and order.
SegmentedPicker::Choices rangeChoices()
{
    SegmentedPicker::Choices choices;
    for (std::size_t i = 0; i < std::size(BandwidthRange::kRanges); ++i)
        choices.emplace_back(BandwidthRange::kRanges[i], BandwidthRange::kRangeTitles[i]);
    return choices;
}

QDate localDay(double seconds, const Calendar& calendar)
{
    const auto local = calendar.local(dateFromUnixSeconds(seconds));
    return QDate(local.year, local.month, local.day);
}

// The inverse of localDay; both need the same calendar, or a picked day could come back from the
// store as its neighbour.
double daySeconds(const QDate& day, const Calendar& calendar)
{
    return unixSeconds(calendar.instant(day.year(), day.month(), day.day()));
}

} // namespace

// m_services must stay declared before m_storeLoaded, which reads it during initialisation. The
// draw at the end finds no application rows yet; appear() fetches them when the page is shown.
BandwidthAnalysisView::BandwidthAnalysisView(Services services, QWidget* parent)
    : QScrollArea(parent)
    , m_services(std::move(services))
    , m_timer(new QTimer(this))
    , m_storeLoaded(m_services.store.loaded())
{
    makeScrollingPage(*this);
    reloadState();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(PageWidgets::label("Range", TextStyle::caption, Tone::secondary, content));
    m_rangePicker = new SegmentedPicker(QStringLiteral("Time range"), rangeChoices(), content);
    rangeRow->addWidget(m_rangePicker, 1);
    column->addLayout(rangeRow);
    connect(m_rangePicker, &SegmentedPicker::picked, this, [this](const std::string& value) { setRange(value); });

    m_customRow = new QWidget(content);
    auto* customLayout = new QHBoxLayout(m_customRow);
    customLayout->setContentsMargins(0, 0, 0, 0);
    m_from = new QDateEdit(m_customRow);
    m_through = new QDateEdit(m_customRow);
    for (auto [title, edit] : { std::pair("From", m_from), std::pair("Through", m_through) }) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("MMM d, yyyy"));
        customLayout->addWidget(PageWidgets::label(title, TextStyle::body, Tone::primary, m_customRow));
        customLayout->addWidget(edit);
    }
    customLayout->addStretch();
    column->addWidget(m_customRow);
    // Either field sends both days. Their order does not matter, as BandwidthRange starts at the
    // earlier and ends with the later.
    const auto picked = [this] {
        const auto& calendar = m_services.clock.calendar;
        setCustomDays(daySeconds(m_from->date(), calendar), daySeconds(m_through->date(), calendar));
    };
    connect(m_from, &QDateEdit::dateChanged, this, picked);
    connect(m_through, &QDateEdit::dateChanged, this, picked);

    m_rangeCaption = PageWidgets::label("", TextStyle::caption, Tone::secondary, content);
    column->addWidget(m_rangeCaption);
    m_paused = new AnalysisState(
        QStringLiteral("Monitoring paused \u00b7 last rates and retained history"), true,
        [this] { m_services.model.openSettings("bandwidth"); }, content);
    column->addWidget(m_paused);

    // Made once and hidden until a traffic page takes it, so the setters below can refresh it
    // whichever page is shown.
    m_apps = new AppTrafficSection(*this, this);
    m_apps->hide();
    m_rates = new RatesSection(*this, nullptr);
    column->addWidget(new AnalysisSection(QString(), m_rates, std::nullopt, false, content));

    m_pagePicker = new SegmentedPicker(QStringLiteral("Bandwidth view"),
        { { "traffic", "Traffic & apps" }, { "network", "Network & events" }, { "speed", "Speed tests" } }, content);
    column->addWidget(m_pagePicker);
    connect(m_pagePicker, &SegmentedPicker::picked, this, [this](const std::string& value) { setPage(value); });

    auto* pages = new QWidget(content);
    m_pageHost = PageWidgets::column(pages, 0);
    column->addWidget(pages);
    // Spare height of a tall window collects below the page; the sections keep their own height.
    column->addStretch(1);
    setWidget(content);

    m_timer->setInterval(5'000);
    // Qt's default coarse timer may be off by 5 percent, 250 ms at this interval.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        refreshActivityRows();
        scheduleRedraw();
    });
    // Redraws only: a traffic reading does not rebuild the application rows, which wait for the
    // next tick.
    connect(&m_services.model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::settings || field == AppModelField::traffic || field == AppModelField::history)
            scheduleRedraw();
    });
    // std::exchange returns the old flag and stores the new one, so the rows are rebuilt only on
    // the step from false to true; other changes just redraw.
    connect(&m_services.store, &BandwidthModel::changed, this, [this] {
        // The stored history just came in: its rows show now, not at the next tick.
        if (!std::exchange(m_storeLoaded, m_services.store.loaded()) && m_storeLoaded)
            refreshActivityRows();
        scheduleRedraw();
    });
    if (m_services.events)
        connect(m_services.events, &AppEvents::meterPresentationChanged, this, [this] {
            refreshActivityRows();
            scheduleRedraw();
        });
    redraw();
}

// The page is deleted here while the members still exist; Qt's own child cleanup would come only
// after they are gone.
BandwidthAnalysisView::~BandwidthAnalysisView()
{
    // The traffic page hands the application table back to this view as it goes.
    delete m_page;
}

// A page given in the services wins over the stored one; setPage() then stores a choice without
// changing the page shown.
void BandwidthAnalysisView::reloadState()
{
    m_state = BandwidthViewState::read(m_services.defaults, now(), m_services.clock.calendar);
    if (m_services.page)
        m_state.page = *m_services.page;
}

// Reads the clock on each call, so two calls can differ; code that needs one fixed span keeps the
// result, as exportCSV() does.
Date BandwidthAnalysisView::rangeStart() const
{
    return BandwidthRange::start(
        m_state.range, m_state.fromTimestamp, m_state.toTimestamp, now(), m_services.clock.calendar);
}

Date BandwidthAnalysisView::rangeEnd() const
{
    return BandwidthRange::end(
        m_state.range, m_state.fromTimestamp, m_state.toTimestamp, now(), m_services.clock.calendar);
}

// Normalising comes first so that reloadState() reads the normalised defaults, and the rows come
// before the draw that shows them.
void BandwidthAnalysisView::appear()
{
    BandwidthViewState::normalise(m_services.defaults, now(), m_services.clock.calendar);
    reloadState();
    refreshActivityRows();
    redraw();
}

// m_hidden is cleared first, or a redraw requested during appear() would only be marked stale.
// m_stale can go because appear() draws everything.
void BandwidthAnalysisView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    m_hidden = false;
    m_stale = false;
    m_liveRates = m_services.model.watchLiveRates();
    appear();
    m_timer->start();
}

void BandwidthAnalysisView::hideEvent(QHideEvent* event)
{
    QScrollArea::hideEvent(event);
    m_hidden = true;
    m_liveRates.reset();
    m_timer->stop();
}

// The inspected time and the selected application are dropped with the old range. The counter
// rises even when the given range is the current one.
void BandwidthAnalysisView::setRange(const std::string& range)
{
    m_services.defaults.set(BandwidthViewState::kRangeKey, { range });
    reloadState();
    ++m_rangeChoice;
    m_inspection.reset();
    m_selected.reset();
    refreshActivityRows();
    redraw();
}

void BandwidthAnalysisView::setPage(const std::string& page)
{
    m_services.defaults.set(BandwidthViewState::kPageKey, { page });
    reloadState();
    redraw();
}

void BandwidthAnalysisView::setNetworkPage(const std::string& networkPage)
{
    m_services.defaults.set(BandwidthViewState::kNetworkPageKey, { networkPage });
    reloadState();
    scheduleRedraw();
}

// The early return keeps a pair already in force from being stored and counted as a new choice.
// Unlike setRange(), this keeps the selection and the inspected time. The redraw is queued because
// redraw() sets the very date fields whose signal is being handled.
void BandwidthAnalysisView::setCustomDays(double fromTimestamp, double toTimestamp)
{
    if (fromTimestamp == m_state.fromTimestamp && toTimestamp == m_state.toTimestamp)
        return;
    m_services.defaults.setAll(
        { { BandwidthViewState::kFromKey, { fromTimestamp } }, { BandwidthViewState::kToKey, { toTimestamp } } });
    reloadState();
    ++m_rangeChoice;
    refreshActivityRows();
    scheduleRedraw();
}

// Sorting happens in displayedAppRows(), so the cached rows stay as they are and only the table is
// refreshed.
void BandwidthAnalysisView::setSort(const std::string& order, bool ascending)
{
    m_services.defaults.setAll(
        { { BandwidthViewState::kOrderKey, { order } }, { BandwidthViewState::kAscendingKey, { ascending } } });
    reloadState();
    m_apps->refresh();
}

void BandwidthAnalysisView::setInspection(std::optional<Date> time)
{
    m_inspection = time;
    scheduleRedraw();
}

void BandwidthAnalysisView::setSearch(const QString& search)
{
    m_search = search;
    m_apps->refresh();
}

// Refreshes within the call, so a handler of the table's own selection signal has to defer it.
void BandwidthAnalysisView::setSelected(std::optional<std::string> id)
{
    m_selected = std::move(id);
    m_apps->refresh();
}

// Grouping and the hiding of system services are settled here, so a redraw alone does not apply a
// change to either. Draws nothing itself; callers redraw afterwards.
void BandwidthAnalysisView::refreshActivityRows()
{
    const auto settings = m_services.store.settings();
    m_activityRows = m_rowKeeper.rows(
        m_services.store.activityBuckets(), rangeStart(), rangeEnd(), settings.groupApps, settings.hideSystemServices);
}

std::vector<AppBandwidth> BandwidthAnalysisView::displayedAppRows() const
{
    return AppActivityRows::displayed(m_activityRows, m_search, m_state.order, m_state.sortAscending);
}

MeterPageActions BandwidthAnalysisView::actions()
{
    return { {}, false, [this] { exportCSV(); }, true };
}

void BandwidthAnalysisView::exportCSV()
{
    const Date start = rangeStart();
    const Date end = rangeEnd();
    TrafficCsv::Export file;
    // Gets all rows of the range, not the displayed ones, so a selected application hidden by the
    // search can still be found.
    if (const auto* row = TrafficCsv::selectedRow({ m_state.page, m_selected, &m_activityRows })) {
        const bool grouped = m_services.store.settings().groupApps;
        file = { TrafficCsv::kAppFile,
            TrafficCsv::appRows(*row,
                AppActivityRows::rowBuckets(
                    m_services.store.buckets(), m_services.store.bucketsInTimeOrder(), *row, grouped, start, end)) };
    } else {
        file = { TrafficCsv::kAggregateFile,
            TrafficCsv::aggregateRows(m_services.store.archive().bucketsInRange(start, end)) };
    }
    AnalysisExport::saveCSV(
        file.fileName, file.rows, m_services.panels ? *m_services.panels : AnalysisExport::desktopPanels(this));
}

// Requests made before the zero timer fires end in one redraw: a tick, a model change and a store
// change in the same turn of the event loop queue it once.
void BandwidthAnalysisView::scheduleRedraw()
{
    if (m_hidden) {
        m_stale = true; // the next show redraws
        return;
    }
    if (m_redrawQueued)
        return;
    m_redrawQueued = true;
    QTimer::singleShot(0, this, [this] { redraw(); });
}

void BandwidthAnalysisView::redraw()
{
    // Cleared before drawing, so a request made during the draw queues another instead of being
    // lost.
    m_redrawQueued = false;
    const auto& calendar = m_services.clock.calendar;
    m_rangePicker->setCurrent(m_state.range);
    m_pagePicker->setCurrent(m_state.page);
    m_customRow->setVisible(m_state.range == "custom");
    const QDate today = localDay(unixSeconds(now()), calendar);
    for (auto [edit, seconds] :
        { std::pair(m_from, m_state.fromTimestamp), std::pair(m_through, m_state.toTimestamp) }) {
        // Without it a changed date would emit dateChanged, and setCustomDays() would store it as
        // if the user had picked it.
        const QSignalBlocker block(edit);
        edit->setMaximumDate(today);
        edit->setDate(localDay(seconds, calendar));
    }
    m_rangeCaption->setText(QString::fromStdString(
        m_services.clock.dateShortTime(rangeStart()) + " \u2013 " + m_services.clock.dateShortTime(rangeEnd())));
    m_paused->setVisible(!m_services.model.state().settings.bandwidth.collect);

    m_rates->refresh();
    // m_pageKind is the name the page was built for: the same name refreshes it in place, another
    // replaces it. Deleting the old page also takes it out of m_pageHost.
    if (!m_page || m_pageKind != m_state.page) {
        delete m_page;
        m_pageKind = m_state.page;
        m_page = buildPage();
        m_pageHost->addWidget(m_page);
    } else {
        m_page->refresh();
    }
}

// A name other than "network" or "speed" falls through to the traffic page, so an unknown one
// still shows a page.
PagePart* BandwidthAnalysisView::buildPage()
{
    QWidget* host = m_pageHost->parentWidget();
    if (m_state.page == "network")
        return new NetworkPage(
            *this, m_services.wifiView ? m_services.wifiView : [this](Date, Date) { return wifiPlaceholder(); }, host);
    if (m_state.page == "speed")
        return new SpeedTestPage(*this, host);
    return new TrafficPageView(*this, m_apps, host);
}

QWidget* BandwidthAnalysisView::wifiPlaceholder()
{
    return PageWidgets::label(
        "The Wi-Fi link history is not available in this build.", TextStyle::callout, Tone::secondary, nullptr);
}

} // namespace tallyvane
