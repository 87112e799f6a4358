/*
 * Lays out the weather dashboard and keeps it current. The constructor builds the widgets once;
 * redraw() then reads the clock and the store, asks MacDashboardContent what to show and passes
 * values to the panels. Later redraws follow the store's changed signal, the show event and a
 * timer that runs only while the view is shown. That timer is single-shot and is set again after
 * each tick, so it keeps to the minute boundaries. The store and the clock are held by reference
 * and have to outlive the view.
 */
#include "Tallyvane/Weather/Dashboard/MacDashboardView.h"
#include "Tallyvane/Kit/AccessibleElement.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/BandwidthDashboardResizeHandle.h"
#include "Tallyvane/Kit/DashboardParts.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Weather/Dashboard/MacDashboardContent.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverConditions.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverDaily.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverHourly.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverTrend.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"

namespace tallyvane {

namespace {

constexpr int kHandlePadding = 5;

} // namespace

// Runs with the default services: the system clock, the current calendar and a single-shot timer
// for the delayed close.
MacDashboardView::MacDashboardView(std::function<void()> openSettings, WeatherStore& store,
    std::function<void()> closePopover, std::function<void(QSizeF)> onResizeDrag, QWidget* parent)
    : MacDashboardView(
        std::move(openSettings), store, std::move(closePopover), std::move(onResizeDrag), Services {}, parent)
{
}

// m_calendar reads m_services, not the moved-from parameter, and relies on m_services being
// declared before it in the class, since members are initialised in declaration order.
MacDashboardView::MacDashboardView(std::function<void()> openSettings, WeatherStore& store,
    std::function<void()> closePopover, std::function<void(QSizeF)> onResizeDrag, Services services, QWidget* parent)
    : QWidget(parent)
    , m_openSettings(std::move(openSettings))
    , m_store(store)
    , m_closePopover(std::move(closePopover))
    , m_services(std::move(services))
    , m_calendar(m_services.calendar.value_or(Calendar::current()))
    , m_minuteTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("weatherDashboard"));
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    setMinimumSize(MacDashboardContent::kMinimumSize.toSize());
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 10, 14, 10);
    header->setSpacing(10);
    auto* icon = new ConditionIconLabel(24, this);
    // The application's mark beside its name, not a forecast: decoration, not offered at all.
    icon->leaveUnnamed();
    icon->setObjectName(QStringLiteral("dashboardMark"));
    AccessibleElement::hide(*icon);
    icon->set(WeatherCondition::partlyCloudy, true, devicePixelRatioF());
    header->addWidget(icon);
    auto* title = TextStyles::plainLabel(QStringLiteral("Cloudwick"), this);
    title->setFont(TextStyles::font(TextStyle::headline));
    header->addWidget(title);
    header->addStretch(1);
    m_refresh = new QToolButton(this);
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh weather"));
    m_refresh->setFixedSize(24, 24);
    // The button stays enabled while the weather is fetched; the indicator takes the place of its
    // symbol, and a press restarts the fetch without waiting for it.
    m_progress = new QProgressBar(m_refresh);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    // Centred by hand in the 24 by 24 button: 3 + 18 + 3 across and 9 + 6 + 9 down.
    m_progress->setGeometry(3, 9, 18, 6);
    // Clicks on the indicator reach the button beneath, so a press during a fetch still counts.
    m_progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_store.refresh(); });
    header->addWidget(m_refresh);
    page->addLayout(header);
    page->addWidget(DashboardParts::divider(this));

    // The panels.
    const auto [scroll, content, column] = DashboardParts::scrollingColumn(this, 14, 8);
    m_conditions = new MacPopoverConditions(false, content);
    column->addWidget(m_conditions);
    // This divider and the two further down the column are kept as members so that redraw() can
    // hide each with the panel below it.
    m_trendDivider = DashboardParts::divider(content);
    column->addWidget(m_trendDivider);
    m_trend = new MacPopoverTrend(content);
    column->addWidget(m_trend);
    m_hourlyDivider = DashboardParts::divider(content);
    column->addWidget(m_hourlyDivider);
    m_hourly = new MacPopoverHourly(content);
    column->addWidget(m_hourly);
    m_dailyDivider = DashboardParts::divider(content);
    column->addWidget(m_dailyDivider);
    m_daily = new MacPopoverDaily(content);
    column->addWidget(m_daily);
    column->addStretch(1);
    scroll->setWidget(content);
    page->addWidget(scroll, 1);
    page->addWidget(DashboardParts::divider(this));

    // Footer; the empty box at its end keeps its content clear of the grip.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(14, 10, 14, 10);
    footer->setSpacing(12);
    m_footer = TextStyles::plainLabel({}, this);
    TextStyles::apply(*m_footer, TextStyle::caption, Tone::secondary);
    footer->addWidget(m_footer);
    footer->addStretch(1);
    m_settings = new QPushButton(QStringLiteral("Settings"), this);
    m_settings->setFlat(true);
    m_settings->setToolTip(QStringLiteral("Settings"));
    m_settings->setFont(PointFont::font(11));
    connect(m_settings, &QPushButton::clicked, this, &MacDashboardView::openSettings);
    footer->addWidget(m_settings);
    footer->addSpacing(24);
    page->addLayout(footer);

    // The grip is in no layout; placeHandle() positions it over the other widgets.
    m_handle = new BandwidthDashboardResizeHandle(std::move(onResizeDrag), this);
    m_minuteTimer->setSingleShot(true);
    m_minuteTimer->setTimerType(Qt::PreciseTimer);
    connect(m_minuteTimer, &QTimer::timeout, this, [this] {
        redraw();
        scheduleMinute();
    });
    connect(&m_store, &WeatherStore::changed, this, &MacDashboardView::redraw);
    // Fills the parts before the view is first shown. The minute timer waits for showEvent().
    redraw();
}

void MacDashboardView::redraw()
{
    const Date now = m_services.clock.now();
    m_minute = m_calendar.startOfMinute(now);
    const bool busy = m_store.isBusy() || m_store.resolvingCurrentLocation();
    m_progress->setVisible(busy);
    Symbols::showIcon(*m_refresh, busy ? "" : "arrow.clockwise");

    const auto settings = m_store.settings();
    const auto forecast = m_store.forecast();
    // The conditions take the forecast as the store gives it, while the panels below take the one
    // projected to the minute.
    m_conditions->setValues(forecast, settings, m_store.errorMessage(),
        MacDashboardContent::sourceDetails(forecast, m_store.sourceDetails()), m_minute);
    const auto panels = MacDashboardContent::panels(forecast, settings, m_minute, m_calendar);
    m_trendDivider->setVisible(panels.trend);
    m_trend->setVisible(panels.trend);
    m_hourlyDivider->setVisible(panels.hourly);
    m_hourly->setVisible(panels.hourly);
    m_dailyDivider->setVisible(panels.daily);
    m_daily->setVisible(panels.daily);
    // A true flag implies that `projected` holds a value. A hidden panel is not given new values
    // and keeps its last ones until it shows again.
    if (panels.trend)
        m_trend->setValues(panels.projected->hourly, settings);
    if (panels.hourly)
        m_hourly->setValues(*panels.projected, settings);
    if (panels.daily)
        m_daily->setValues(panels.projected->daily, settings, m_minute);
    m_footer->setText(QString::fromStdString(MacDashboardContent::footerText(forecast, now)));
}

std::vector<QWidget*> MacDashboardView::shownPanels() const
{
    std::vector<QWidget*> shown;
    // isHidden() reflects the panel's own setting, so this also works while the dashboard itself
    // is not on screen; isVisible() would be false then.
    for (QWidget* panel : std::initializer_list<QWidget*> { m_trend, m_hourly, m_daily })
        if (!panel->isHidden())
            shown.push_back(panel);
    return shown;
}

void MacDashboardView::scheduleMinute()
{
    // The next tick falls at the start of the next minute, wherever the last one landed.
    const double seconds
        = unixSeconds(m_calendar.startOfMinute(m_services.clock.now())) + 60 - unixSeconds(m_services.clock.now());
    // At 42.5 seconds past, this waits 17,500 ms. Rounding up avoids a tick just before the
    // boundary, which would redraw the old minute. The clock is read twice above, so if a minute
    // begins between the readings the difference can fall outside the range; the clamp keeps the
    // wait between 1 ms and a minute.
    m_minuteTimer->start(std::clamp(int(std::ceil(seconds * 1000)), 1, 60'000));
}

void MacDashboardView::openSettings()
{
    // The application comes to the front before the settings open; the panel closes a moment later.
    window()->raise();
    window()->activateWindow();
    if (m_openSettings)
        m_openSettings();
    // The callback is copied into the closure, which therefore does not touch the view if `after`
    // runs it once the view is gone. With QTimer, `this` as context cancels the call instead.
    auto close = [closePopover = m_closePopover] {
        if (closePopover)
            closePopover();
    };
    if (m_services.after)
        m_services.after(kCloseDelayMilliseconds, std::move(close));
    else
        QTimer::singleShot(kCloseDelayMilliseconds, this, std::move(close));
}

void MacDashboardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer is stopped while hidden, so what was drawn may be minutes old.
    redraw();
    scheduleMinute();
    placeHandle();
}

void MacDashboardView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_minuteTimer->stop();
}

void MacDashboardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeHandle();
}

void MacDashboardView::placeHandle()
{
    const int side = BandwidthDashboardResizeHandle::kSide;
    m_handle->move(width() - side - kHandlePadding, height() - side - kHandlePadding);
    // Keeps the grip above its siblings, so that the footer and scroll area do not cover it or
    // take its drags.
    m_handle->raise();
}

} // namespace tallyvane
