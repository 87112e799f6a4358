/*
 * Assembles the dashboard popover: a fixed header and footer around a scrolling column of history,
 * allowance switch and provider zones. Store changes, a new history range and a minute timer all
 * end in reload(), which reads the preferences, updates the zones and puts the column in order.
 * The shown instant is held in m_now, so the history and the zones of one reload are worded for
 * the same moment.
 */
#include "Tallyvane/Models/Cards/ModelPopoverView.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/BandwidthDashboardResizeHandle.h"
#include "Tallyvane/Kit/DashboardParts.h"
#include "Tallyvane/Kit/KeptWidgets.h"
#include "Tallyvane/Models/Cards/CardText.h"
#include "Tallyvane/Models/Cards/EmptyState.h"
#include "Tallyvane/Models/Cards/ModelDashboardControls.h"
#include "Tallyvane/Models/Cards/ProviderZone.h"
#include "Tallyvane/Models/Cards/UsageHistorySection.h"
#include "Tallyvane/Models/UsageStore.h"

namespace tallyvane {

namespace {

// The dashboards' faint hairline, not a plain frame line in the text colour.
QFrame* dividerLine()
{
    auto* line = DashboardParts::divider(nullptr);
    line->setObjectName(QStringLiteral("divider"));
    return line;
}

QToolButton* borderlessButton(std::string_view symbol, const char* tip, const char* accessible)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    Symbols::showIcon(*button, std::string(symbol));
    button->setToolTip(QString::fromUtf8(tip));
    button->setAccessibleName(QString::fromUtf8(accessible));
    return button;
}

std::vector<UsageHistoryEntry> historyOf(const UsageStore& store)
{
    // Copies the entries, so that a later store change can be compared with what was last seen.
    return { store.history().begin(), store.history().end() };
}

} // namespace

ModelPopoverView::ModelPopoverView(UsageStore& store, std::function<void()> openSettings,
    std::function<void(QSizeF)> onResizeDrag, ModelTimeFormat format, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_openSettings(std::move(openSettings))
    , m_format(std::move(format))
    , m_clock(clock)
    , m_now(clock.now())
    , m_seenHistory(historyOf(store))
    , m_column(new QVBoxLayout)
    , m_history(new UsageHistorySection(
          [this](HistoryRange range) {
              // The chosen range is kept in this view, so the reload is started here rather than
              // by the store.
              m_historyRange = range;
              reload();
          },
          m_format, this))
    , m_display(new AllowanceDisplayControl(
          false, [this](bool available) { m_store.preferences().setDashboardShowsAvailable(available); }))
    , m_empty(new EmptyState("All providers are switched off in settings."))
    , m_updated(CardText::label("", TextStyle::caption, Tone::secondary))
    , m_refresh(borderlessButton("arrow.clockwise", "Refresh", "Refresh usage"))
    , m_settings(borderlessButton("gearshape", "Settings", "Open settings"))
    , m_handle(new BandwidthDashboardResizeHandle(std::move(onResizeDrag), this))
{
    setAutoFillBackground(true);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 14, 12);
    header->setSpacing(10);
    header->addWidget(CardText::symbolLabel(
        "gauge.with.dots.needle.33percent", 18, [] { return QColor::fromRgbF(0.35f, 0.66f, 0.43f); }));
    header->addWidget(CardText::label("Quotalune", TextStyle::headline));
    header->addStretch(1);
    header->addWidget(m_refresh);
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_store.refresh(); });
    stack->addLayout(header);
    stack->addWidget(dividerLine());

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setLayout(m_column);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(10);
    scroll->setWidget(content);
    m_display->setObjectName(QStringLiteral("allowanceDisplay"));
    m_empty->setObjectName(QStringLiteral("emptyState"));
    // reload() places only some of these in the column, so all get the content widget as parent up
    // front. The explicit hide keeps one that is not placed from appearing when its parent is
    // shown.
    for (QWidget* kept :
        { static_cast<QWidget*>(m_history), static_cast<QWidget*>(m_display), static_cast<QWidget*>(m_empty) }) {
        kept->setParent(content);
        kept->hide();
    }
    // The stretch factor gives spare height to the scroll area, leaving header and footer at their
    // own height.
    stack->addWidget(scroll, 1);
    stack->addWidget(dividerLine());

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(14, 12, 14, 12);
    footer->addWidget(m_updated);
    footer->addStretch(1);
    footer->addWidget(m_settings);
    // Keeps the button clear of the resize grip.
    footer->addSpacing(24);
    // The window is brought to the front before the settings callback runs.
    connect(m_settings, &QToolButton::clicked, this, [this] {
        window()->raise();
        window()->activateWindow();
        QApplication::setActiveWindow(window());
        if (m_openSettings)
            m_openSettings();
    });
    stack->addLayout(footer);

    m_minuteTimer.setParent(this); // a stall report names its owner
    // Only the interval is set here; showEvent() starts the timer and hideEvent() stops it.
    m_minuteTimer.setInterval(60'000);
    connect(&m_minuteTimer, &QTimer::timeout, this, &ModelPopoverView::tick);
    connect(&m_store, &UsageStore::changed, this, &ModelPopoverView::storeChanged);
    // Comes last because it uses the column, the kept widgets and the labels set up above.
    reload();
}

void ModelPopoverView::tick()
{
    m_now = m_clock.now();
    reload();
}

void ModelPopoverView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_minuteTimer.start();
    // The timer first fires a full minute after starting, so the time is brought up to date at
    // once; it may have stood still while the view was hidden.
    tick();
}

void ModelPopoverView::hideEvent(QHideEvent* event)
{
    m_minuteTimer.stop();
    QWidget::hideEvent(event);
}

void ModelPopoverView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The grip belongs to no layout, so it is placed by hand 5 pixels from the bottom right corner
    // and raised above the laid-out widgets. In a view 400 wide, a grip 20 wide lands at x = 375.
    m_handle->move(width() - 5 - m_handle->width(), height() - 5 - m_handle->height());
    m_handle->raise();
}

void ModelPopoverView::storeChanged()
{
    auto history = historyOf(m_store);
    // The instant moves on only when the history itself differs. Other changes still reload, but
    // are worded for the instant already shown.
    if (history != m_seenHistory) {
        m_seenHistory = std::move(history);
        m_now = m_clock.now();
    }
    reload();
}

void ModelPopoverView::reload()
{
    const auto& preferences = m_store.preferences();
    const bool showsAvailable = preferences.dashboardShowsAvailable();
    // The switch is set from the stored preference each time, which also corrects the "used" side
    // it is constructed with.
    m_display->segments()->setSelection(showsAvailable ? "available" : "used");

    const bool showsHistory = preferences.showsHistory();
    const auto position = preferences.historyPosition();
    if (showsHistory)
        m_history->setInputs({ m_seenHistory, m_historyRange, m_store.graphProviders(), preferences.shadesHistory(),
            m_now, showsAvailable });
    // Has to run before the order is gathered, since it can delete dividers and replace the zone
    // list that the order points into.
    updateZones(showsAvailable);

    // With the history on top and two zones the order is history, switch, zone, divider, zone.
    // Without zones the empty state follows the switch.
    std::vector<QWidget*> order;
    if (showsHistory && position == HistoryGraphPosition::top)
        order.push_back(m_history);
    order.push_back(m_display);
    for (std::size_t i = 0; i < m_zones.size(); ++i) {
        if (i > 0)
            order.push_back(m_dividers[i - 1]);
        order.push_back(m_zones[i]);
    }
    if (m_zones.empty())
        order.push_back(m_empty);
    if (showsHistory && position == HistoryGraphPosition::bottom)
        order.push_back(m_history);
    // The stretch is added only on a true result; adding it at every reload would pile up spacers
    // at the column's end.
    if (placeInOrder(*m_column, order))
        m_column->addStretch(1);
    m_updated->setText(CardText::qtext(m_store.updatedText()));
}

// Each listed account keeps its zone, open or not; a zone comes or goes with its account.
void ModelPopoverView::updateZones(bool showsAvailable)
{
    // The scrolled content widget is not kept as a member, so it is reached through the history
    // section, which the constructor parented to it.
    auto* content = m_history->parentWidget();
    const ProviderZone::Options options { .showsAvailable = showsAvailable };
    // Cards are matched to zones by account label. A match gets the new card through setCard(),
    // while a card without one gets a new zone.
    m_zones = keepWidgets(
        std::move(m_zones), m_store.providerCards(m_now),
        [](const ProviderZone& zone, const ProviderCardModel& card) {
            return zone.card().accountLabel() == card.accountLabel();
        },
        [&](ProviderCardModel card) {
            // Taken before the card is moved into the zone, after which its label can no longer be
            // relied on.
            const auto name = CardText::qtext("zone:" + card.accountLabel());
            auto* zone = new ProviderZone(std::move(card), options, m_format, content);
            zone->setObjectName(name);
            return zone;
        },
        [&](ProviderZone& zone, ProviderCardModel card) { zone.setCard(std::move(card), options, m_format); });
    // One divider goes between each two neighbours, so three zones need two. The empty case is
    // split off because 0 - 1 would wrap round to a huge unsigned count.
    const std::size_t dividers = m_zones.empty() ? 0 : m_zones.size() - 1;
    while (m_dividers.size() < dividers) {
        m_dividers.push_back(dividerLine());
        m_dividers.back()->setParent(content);
    }
    while (m_dividers.size() > dividers) {
        // Deleting the widget also takes it out of its parent and the column; the pointer is
        // dropped right after, so the list holds no dangling entry.
        delete m_dividers.back();
        m_dividers.pop_back();
    }
}

std::vector<std::string> ModelPopoverView::contentNames() const
{
    // Names follow the column's order from top to bottom. Layout items without a widget, such as
    // the closing stretch, are passed over.
    std::vector<std::string> names;
    for (int i = 0; i < m_column->count(); ++i)
        if (const auto* widget = m_column->itemAt(i)->widget())
            names.push_back(widget->objectName().toStdString());
    return names;
}

} // namespace tallyvane
