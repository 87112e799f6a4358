/*
 * Shows the current link in a card, with a signal chart and a rate chart below it. The constructor
 * builds both states of the card, the figures and the no-link text, and sync shows one of them
 * according to the monitor's latest readings. A new period goes to the charts alone, while a new
 * time style reaches the charts and the card.
 */
#include "Tallyvane/System/Analysis/WiFiAnalysisView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/System/Analysis/AnalysisTileView.h"
#include "Tallyvane/System/Analysis/GaugeHistory.h"
#include "Tallyvane/System/Analysis/TileGrid.h"
#include "Tallyvane/System/Analysis/WiFiLinkContent.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

namespace {

// Wrapping matters here: an unwrapped label asks for the width of its whole text, and the no-link
// and closing texts run to several sentences.
QLabel* wifiText(const QString& text, TextStyle style, Tone tone, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(text, parent);
    TextStyles::apply(*label, style, tone);
    label->setWordWrap(true);
    return label;
}

} // namespace

WiFiAnalysisView::WiFiAnalysisView(SystemMonitor& monitor, Date start, Date end, QWidget* parent)
    : QWidget(parent)
    , m_monitor(monitor)
{
    setObjectName(QStringLiteral("wifiAnalysis"));
    auto* content = new QWidget;
    auto* cardColumn = new QVBoxLayout(content);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(8);

    // The grid, the channel row and the observed line share this parent so that sync can hide them
    // with one call; a bare layout such as the channel row cannot be hidden by itself.
    m_figures = new QWidget(content);
    auto* figures = new QVBoxLayout(m_figures);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(8);
    // Stays empty until sync sees a link.
    m_grid = new TileGrid({ .fixed = 0, .minimumWidth = 120, .columnSpacing = 12, .rowSpacing = 8 }, m_figures);
    figures->addWidget(m_grid);
    auto* channelRow = new QHBoxLayout;
    channelRow->addWidget(TextStyles::plainLabel(QStringLiteral("Channel"), m_figures));
    channelRow->addStretch(1);
    m_channel = TextStyles::plainLabel(QString(), m_figures);
    channelRow->addWidget(m_channel);
    figures->addLayout(channelRow);
    m_observed = wifiText(QString(), TextStyle::caption, Tone::secondary, m_figures);
    figures->addWidget(m_observed);
    cardColumn->addWidget(m_figures);

    // Takes the place of the figures while there is no link. The closing text added after it
    // belongs to both states and is never hidden.
    m_noLink = wifiText(QString::fromUtf8(WiFiLinkContent::kNoLink), TextStyle::callout, Tone::primary, content);
    cardColumn->addWidget(m_noLink);
    cardColumn->addWidget(
        wifiText(QString::fromUtf8(WiFiLinkContent::kClosing), TextStyle::caption, Tone::secondary, content));
    m_linkCard = new AnalysisSection(QStringLiteral("Wi-Fi link"), content, std::nullopt, true);

    m_signal = new GaugeHistory(monitor, WiFiLinkContent::signalHistory(start, end), Clock::system(), m_style);
    m_rate = new GaugeHistory(monitor, WiFiLinkContent::rateHistory(start, end), Clock::system(), m_style);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(m_linkCard);
    column->addWidget(m_signal);
    column->addWidget(m_rate);
    // Room to spare goes below the cards, never into them.
    column->addStretch(1);

    connect(&m_monitor, &SystemMonitor::changed, this, &WiFiAnalysisView::sync);
    sync();
}

void WiFiAnalysisView::setPeriod(Date start, Date end)
{
    // Both charts get the same window, so signal and rate can be compared over time. The card
    // keeps showing the current link whatever the period is.
    m_signal->setWindow(start, end);
    m_rate->setWindow(start, end);
}

void WiFiAnalysisView::setTimeStyle(AnalysisTexts::TimeStyle style)
{
    // Stored before sync runs, because sync formats the observed time with m_style. Without that
    // call the card would keep the old format until the monitor's next change.
    m_style = std::move(style);
    m_signal->setTimeStyle(m_style);
    m_rate->setTimeStyle(m_style);
    sync();
}

void WiFiAnalysisView::sync()
{
    const WiFiLinkContent content = WiFiLinkContent::make(m_monitor.latest(), m_monitor.observed(), m_style);
    m_figures->setVisible(content.hasLink);
    m_noLink->setVisible(!content.hasLink);
    // The hidden tiles and labels keep their last texts; the next link overwrites them before this
    // function returns.
    if (!content.hasLink)
        return;
    // The titles and colours are fixed; the tiles are made with the first link seen.
    if (m_tiles.empty())
        for (const auto& tile : content.tiles) {
            auto* metric = makeTile(tile);
            m_grid->addTile(metric);
            m_tiles.push_back(metric);
        }
    // Only the values change, so widgets handed out by tiles() stay valid across updates. Tiles
    // are matched by position, which relies on WiFiLinkContent::make listing them in the same
    // order every time.
    for (std::size_t index = 0; index < m_tiles.size() && index < content.tiles.size(); ++index)
        m_tiles[index]->valueLabel()->setText(QString::fromStdString(content.tiles[index].value));
    m_channel->setText(QString::fromStdString(content.channel));
    m_observed->setText(QString::fromStdString(content.observed));
}

} // namespace tallyvane
