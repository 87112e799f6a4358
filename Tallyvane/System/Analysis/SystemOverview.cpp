/*
 * Fills a panel with tiles of the latest gauges and a paused line beneath them. The constructor
 * builds the lasting parts once: the column, the paused label and, unless compact, the card around
 * them. Then sync takes over, on each change of the monitor: it turns the readings into content,
 * swaps in a new grid and shows or hides the label.
 */
#include "Tallyvane/System/Analysis/SystemOverview.h"

#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/System/Analysis/AnalysisTileView.h"
#include "Tallyvane/System/Analysis/SystemOverviewContent.h"
#include "Tallyvane/System/Analysis/TileGrid.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

SystemOverview::SystemOverview(SystemMonitor& monitor, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_monitor(monitor)
    , m_compact(compact)
{
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    m_paused = TextStyles::plainLabel(QString::fromUtf8(SystemOverviewContent::kPaused), content);
    TextStyles::apply(*m_paused, TextStyle::caption);
    TextStyles::applyColor(*m_paused, MeterChartStyle::orange());
    m_column->addWidget(m_paused);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_compact)
        layout->addWidget(content);
    else
        layout->addWidget(new AnalysisSection(QStringLiteral("System"), content, std::nullopt, true));
    connect(&m_monitor, &SystemMonitor::changed, this, &SystemOverview::sync);
    // The signal tells only of later changes; without this call the panel would have no grid until
    // the next one.
    sync();
}

void SystemOverview::sync()
{
    const auto content = SystemOverviewContent::make(m_monitor.latest(), m_monitor.enabled());
    // The battery tile comes and goes with the battery, so the grid is made anew each time.
    delete m_grid;
    const TileGrid::Columns columns = m_compact
        ? TileGrid::Columns { .fixed = 2, .minimumWidth = 10, .columnSpacing = 6, .rowSpacing = 10 }
        : TileGrid::Columns { .fixed = 0, .minimumWidth = 120, .columnSpacing = 12, .rowSpacing = 10 };
    m_grid = new TileGrid(columns);
    for (const AnalysisTile& tile : content.tiles)
        m_grid->addTile(makeTile(tile));
    // Index 0 keeps the grid above the paused label, which has been in the column since
    // construction. Deleting the old grid already took it out of the layout.
    m_column->insertWidget(0, m_grid);
    m_paused->setVisible(content.paused);
}

} // namespace tallyvane
