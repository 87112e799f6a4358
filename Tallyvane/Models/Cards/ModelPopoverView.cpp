#include "Tallyvane/Models/Cards/ModelPopoverView.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/Kit/BandwidthDashboardResizeHandle.h"
#include "Tallyvane/Models/Cards/CardText.h"
#include "Tallyvane/Models/Cards/EmptyState.h"
#include "Tallyvane/Models/Cards/ModelDashboardControls.h"
#include "Tallyvane/Models/Cards/ProviderZone.h"
#include "Tallyvane/Models/Cards/UsageHistorySection.h"
#include "Tallyvane/Models/UsageStore.h"

namespace tallyvane {

namespace {

QFrame* dividerLine()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setObjectName(QStringLiteral("divider"));
    return line;
}

QToolButton* borderlessButton(std::string_view symbol, const char* tip, const char* accessible)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol));
    button->setToolTip(QString::fromUtf8(tip));
    button->setAccessibleName(QString::fromUtf8(accessible));
    return button;
}

std::vector<UsageHistoryEntry> historyOf(const UsageStore& store)
{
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
              m_historyRange = range;
              reload();
          },
          m_format, this))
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
        "gauge.with.dots.needle.33percent", 18, QColor::fromRgbF(0.35f, 0.66f, 0.43f), devicePixelRatioF()));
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
    stack->addWidget(scroll, 1);
    stack->addWidget(dividerLine());

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(14, 12, 14, 12);
    footer->addWidget(m_updated);
    footer->addStretch(1);
    footer->addWidget(m_settings);
    // Keeps the button clear of the resize grip.
    footer->addSpacing(24);
    connect(m_settings, &QToolButton::clicked, this, [this] {
        window()->raise();
        window()->activateWindow();
        QApplication::setActiveWindow(window());
        if (m_openSettings)
            m_openSettings();
    });
    stack->addLayout(footer);

    m_minuteTimer.setParent(this); // a stall report names its owner
    m_minuteTimer.setInterval(60'000);
    connect(&m_minuteTimer, &QTimer::timeout, this, &ModelPopoverView::tick);
    connect(&m_store, &UsageStore::changed, this, &ModelPopoverView::storeChanged);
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
    m_handle->move(width() - 5 - m_handle->width(), height() - 5 - m_handle->height());
    m_handle->raise();
}

void ModelPopoverView::storeChanged()
{
    auto history = historyOf(m_store);
    if (history != m_seenHistory) {
        m_seenHistory = std::move(history);
        m_now = m_clock.now();
    }
    reload();
}

void ModelPopoverView::reload()
{
    const auto& preferences = m_store.preferences();
    const bool showsAvailable = preferences.flag(ModelsFlag::dashboardShowsAvailable);

    // Each zone keeps its details open across a reload for as long as its card stays listed.
    std::set<std::string> expanded;
    for (const auto* zone : m_zones)
        if (zone->isExpanded())
            expanded.insert(zone->card().accountLabel());
    m_zones.clear();
    m_column->removeWidget(m_history);
    // A reload can come from a click inside the switch it replaces: the old widgets go once the
    // click is over.
    while (auto* item = m_column->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }

    const bool showsHistory = preferences.flag(ModelsFlag::showHistory);
    const auto position = preferences.choice<HistoryGraphPosition>();
    m_history->setVisible(showsHistory);
    if (showsHistory)
        m_history->setInputs({ m_seenHistory, m_historyRange, preferences.choice<MenuBarLabelStyle>(),
            m_store.graphProviders(), preferences.flag(ModelsFlag::historyShade), m_now, showsAvailable });
    if (showsHistory && position == HistoryGraphPosition::top)
        m_column->addWidget(m_history);

    auto* display = new AllowanceDisplayControl(showsAvailable,
        [this](bool available) { m_store.preferences().setFlag(ModelsFlag::dashboardShowsAvailable, available); });
    display->setObjectName(QStringLiteral("allowanceDisplay"));
    m_column->addWidget(display);

    const auto cards = m_store.providerCards(m_now);
    for (const auto& card : cards) {
        const std::string label = card.accountLabel();
        auto* zone = new ProviderZone(card, { .showsAvailable = showsAvailable }, m_format);
        zone->setObjectName(CardText::qtext("zone:" + label));
        zone->setExpanded(expanded.contains(label));
        m_zones.push_back(zone);
        m_column->addWidget(zone);
        if (label != cards.back().accountLabel())
            m_column->addWidget(dividerLine());
    }
    if (cards.empty()) {
        auto* empty = new EmptyState("All providers are switched off in settings.");
        empty->setObjectName(QStringLiteral("emptyState"));
        m_column->addWidget(empty);
    }
    if (showsHistory && position == HistoryGraphPosition::bottom)
        m_column->addWidget(m_history);
    m_column->addStretch(1);
    m_updated->setText(CardText::qtext(m_store.updatedText()));
}

std::vector<std::string> ModelPopoverView::contentNames() const
{
    std::vector<std::string> names;
    for (int i = 0; i < m_column->count(); ++i)
        if (const auto* widget = m_column->itemAt(i)->widget())
            names.push_back(widget->objectName().toStdString());
    return names;
}

} // namespace tallyvane
