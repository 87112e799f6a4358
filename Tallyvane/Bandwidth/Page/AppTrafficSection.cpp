/*
 * Shows per-application traffic as a table, with a chart panel for the selected row. Search text,
 * header clicks and row selection are not applied here: each goes to the BandwidthAnalysisView,
 * which keeps the value and calls refresh(), and refresh() reads it back and refills the table.
 * The state thus lives in the view; this widget holds its child widgets, a copy of the panel's row
 * and the flag that mutes selection signals during a refill. refresh() ends in rebuildPanel(),
 * which makes, updates or removes the panel.
 */
#include "Tallyvane/Bandwidth/Page/AppTrafficSection.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "BandwidthCore/ByteFormat.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Page/AppActivityRows.h"
#include "Tallyvane/Bandwidth/Page/AppDetailView.h"
#include "Tallyvane/Bandwidth/Page/BandwidthAnalysisView.h"
#include "Tallyvane/Bandwidth/Page/PageWidgets.h"
#include "Tallyvane/Bandwidth/Page/TrafficContent.h"
#include "Tallyvane/Bandwidth/Page/TrafficPage.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Model/AppModel.h"

namespace tallyvane {

namespace {

// The sort key each column stands for; the share column sorts nothing.
constexpr const char* kColumnOrders[] = { "name", "download", "upload", "total" };
constexpr const char* kNoAttributedTraffic = "No attributed traffic recorded in this range.";

// Each column's least and ideal width: the table gives every column its ideal while it can, shares
// what it has between them down to their least, and only then scrolls sideways.
struct ColumnWidth {
    int least;
    int ideal;
};
// One entry per table column, in column order. The least widths add up to 420 and the ideal ones
// to 530; fitColumns divides by the difference, so the two sums must differ.
constexpr ColumnWidth kColumnWidths[] = { { 120, 180 }, { 80, 95 }, { 80, 95 }, { 80, 95 }, { 60, 65 } };

void fitColumns(QTableWidget& table)
{
    int least = 0;
    int ideal = 0;
    for (const auto& column : kColumnWidths) {
        least += column.least;
        ideal += column.ideal;
    }
    // At 475 pixels the share is (475 - 420) / 110 = 0.5, which gives widths of 150, 87, 87, 87
    // and 62, 473 in all. Below 420 the clamp holds the columns at their least, from 530 up at
    // their ideal.
    const double share = std::clamp(double(table.viewport()->width() - least) / (ideal - least), 0.0, 1.0);
    // Rounded down, so they fit; the last column stretches over what is left, never below the width
    // given here.
    for (int c = 0; c < int(std::size(kColumnWidths)); ++c)
        table.setColumnWidth(
            c, kColumnWidths[c].least + int(share * (kColumnWidths[c].ideal - kColumnWidths[c].least)));
}

// Finds the column of a stored sort key. An unknown key falls to 3, the total column, so the sort
// indicator still has a place.
int columnOf(const std::string& order)
{
    for (int i = 0; i < 4; ++i)
        if (order == kColumnOrders[i])
            return i;
    return 3;
}

QTableWidgetItem* cell(const std::string& text, const std::string& tip = {})
{
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    if (!tip.empty())
        item->setToolTip(TextStyles::plainToolTip(QString::fromStdString(tip)));
    return item;
}

} // namespace

// Builds the widgets once and leaves the table empty until refresh(). The view is itself still
// being constructed when it makes this section, so its accessors are called only from the
// handlers.
AppTrafficSection::AppTrafficSection(BandwidthAnalysisView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    auto* column = PageWidgets::column(this, 8);
    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Find app or process"));
    m_search->setMaximumWidth(240);
    m_search->setClearButtonEnabled(true);
    searchRow->addWidget(m_search);
    searchRow->addStretch();
    column->addLayout(searchRow);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_view.setSearch(text); });

    m_warning = new AnalysisState(
        QStringLiteral("Per-app measurement is off; retained data shown"), true,
        [this] { m_view.services().model.openSettings("bandwidth"); }, this);
    column->addWidget(m_warning);
    column->addWidget(PageWidgets::label("Share is of displayed attributed traffic, not the interface total. These "
                                         "sources have different coverage; application history can be incomplete.",
        TextStyle::caption, Tone::secondary, this));

    m_table = new QTableWidget(0, 5, this);
    m_table->setHorizontalHeaderLabels({ QStringLiteral("Application"), QStringLiteral("Download"),
        QStringLiteral("Upload"), QStringLiteral("Total"), QStringLiteral("Share") });
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setFixedHeight(270);
    m_table->setFont(TextStyles::font(TextStyle::callout));
    m_table->horizontalHeader()->setStretchLastSection(true);
    fitColumns(*m_table);
    // The viewport is watched rather than the table, because it also changes width when a vertical
    // scroll bar comes or goes.
    m_table->viewport()->installEventFilter(this);
    m_table->horizontalHeader()->setSectionsClickable(true);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Section 4, the share, has no entry in kColumnOrders, so the check also keeps the index
        // in bounds.
        if (section < 0 || section > 3)
            return;
        const auto& state = m_view.state();
        const auto choice = AppActivityRows::clickColumn(kColumnOrders[section], state.order, state.sortAscending);
        m_view.setSort(choice.order, choice.ascending);
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        // refresh() clears and restores the selection itself; without this check that would count
        // as a click and start another refresh.
        if (m_filling)
            return;
        const auto items = m_table->selectedItems();
        if (items.isEmpty())
            return;
        // The table is refilled for the new selection once its own signal has returned.
        const auto id = m_table->item(items.front()->row(), 0)->data(Qt::UserRole).toString().toStdString();
        // The id is captured by value, since the refill replaces the item it was read from. With
        // this as context, Qt drops the call if the section is destroyed first.
        QTimer::singleShot(0, this, [this, id] { m_view.setSelected(id); });
    });
    column->addWidget(m_table);

    auto* panelHost = new QWidget(this);
    m_panelHost = PageWidgets::column(panelHost, 0);
    m_panelHost->setContentsMargins(0, 8, 0, 0);
    column->addWidget(panelHost);
    // The selected row keeps its panel under a search that hides it; the caption comes last.
    m_empty = PageWidgets::label(kNoAttributedTraffic, TextStyle::caption, Tone::secondary, this);
    column->addWidget(m_empty);
}

// Refills the whole table each time, so a sort, a search and a new range share one path. The
// view's activity rows must be up to date beforehand, as this only filters and sorts them.
void AppTrafficSection::refresh()
{
    const auto& store = m_view.services().store;
    const auto settings = store.settings();
    const auto rows = m_view.displayedAppRows();
    // Summed over the rows the search has left, not the whole range, so the base of the share
    // column shrinks as the list is narrowed.
    const std::int64_t sum = AppActivityRows::displayedTotal(rows);
    const auto total = [&](std::int64_t bytes) {
        return ByteFormat::total(clampedBytes(double(bytes)), settings.roundScaledMeasurements);
    };
    m_warning->setVisible(!m_view.services().model.state().settings.perAppBandwidth);

    m_filling = true;
    m_table->clearSelection();
    m_table->setRowCount(int(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        auto* name = cell(row.displayName, row.processName);
        // The id sits in column 0, where the selection handler reads it back; a row number would
        // go stale with the next sort.
        name->setData(Qt::UserRole, QString::fromStdString(row.id));
        const int r = int(i);
        m_table->setItem(r, 0, name);
        m_table->setItem(r, 1, cell(total(row.download24h)));
        m_table->setItem(r, 2, cell(total(row.upload24h)));
        m_table->setItem(r, 3, cell(total(AppActivityRows::total(row))));
        m_table->setItem(r, 4, cell(AppActivityRows::share(row, sum)));
        for (int c = 1; c < 5; ++c)
            m_table->item(r, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // An empty selection equals no id. A selected row hidden by the search is just not
        // highlighted; the view keeps its choice.
        if (m_view.selected() == row.id)
            m_table->selectRow(r);
    }
    const auto& state = m_view.state();
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setSortIndicator(
        columnOf(state.order), state.sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_filling = false;
    // Rows recorded since the start may show while the stored history is read; the caption says
    // more is coming.
    const bool loading = !store.loaded();
    m_empty->setText(
        loading ? QString::fromUtf8(BandwidthModel::kLoadingHistory) : QString::fromUtf8(kNoAttributedTraffic));
    m_empty->setVisible(rows.empty() || loading);
    rebuildPanel();
}

// Looks the selected id up in all rows of the range, not just the displayed ones. An existing
// panel is refilled rather than rebuilt, so its chart widget lives on between refreshes.
void AppTrafficSection::rebuildPanel()
{
    const auto& selected = m_view.selected();
    const auto& all = m_view.activityRows();
    const auto found = std::find_if(
        all.begin(), all.end(), [&](const AppBandwidth& row) { return selected && row.id == *selected; });
    // Nothing is selected, or the application has no row in the range. Deleting the panel deletes
    // its labels and chart too, so the pointers to them hold only while m_panel is set.
    if (found == all.end()) {
        delete m_panel;
        m_panel = nullptr;
        return;
    }
    // A copy, because the view replaces its rows on each rebuild while the button below may be
    // clicked much later.
    m_panelRow = *found;
    if (!m_panel) {
        m_panel = new QWidget(this);
        auto* column = PageWidgets::column(m_panel, 8);
        m_panelTitle = PageWidgets::label("", TextStyle::headline, Tone::primary, m_panel);
        column->addWidget(m_panelTitle);
        m_panelProcesses = PageWidgets::label("", TextStyle::caption, Tone::secondary, m_panel);
        m_panelProcesses->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(m_panelProcesses);
        m_panelChart = new ChartView(m_panel);
        m_panelChart->setCalendar(m_view.services().clock.calendar);
        m_panelChart->setHourCycle(m_view.services().clock.hourCycle);
        m_panelChart->setFixedHeight(150);
        column->addWidget(m_panelChart);
        auto* inspect = new QPushButton(QStringLiteral("Inspect app identity"), m_panel);
        inspect->setFlat(true);
        inspect->setCursor(Qt::PointingHandCursor);
        TextStyles::applyColor(*inspect, SystemColor::blue);
        // Reads m_panelRow at the time of the click, so one connection serves whichever
        // application the panel shows by then.
        connect(inspect, &QPushButton::clicked, this, [this] {
            if (m_view.services().openAppDetail)
                m_view.services().openAppDetail(m_panelRow);
            else
                AppDetailWindow::open(m_view.services().store, m_panelRow);
        });
        column->addWidget(inspect, 0, Qt::AlignLeft);
        m_panelHost->addWidget(m_panel);
    }
    const AppBandwidth& row = m_panelRow;
    m_panelTitle->setText(QString::fromStdString(row.displayName + " \u00b7 selected range"));
    m_panelProcesses->setText(QString::fromStdString(row.processName));
    const auto& store = m_view.services().store;
    m_panelChart->setContent(
        TrafficPage::appChart(AppActivityRows::appBucketPoints(store.buckets(), store.bucketsInTimeOrder(), row,
                                  store.settings().groupApps, m_view.rangeStart(), m_view.rangeEnd()),
            m_view.services().clock));
    m_panelChart->setAccessibleName(QString::fromStdString(TrafficPage::appChartName(row.displayName)));
}

// Only looks on: the event still goes to the base class, so the viewport handles its own resize.
bool AppTrafficSection::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        fitColumns(*m_table);
    return QWidget::eventFilter(watched, event);
}

} // namespace tallyvane
