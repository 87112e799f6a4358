/*
 * Builds the network part of the bandwidth page: a picker and, below it, one detail view for
 * internet quality, Wi-Fi or events. The chosen detail and the range live in the
 * BandwidthAnalysisView; a pick is handed there, and refresh() reads it back. refresh() updates
 * the existing detail where it can and calls rebuildDetail() when the kind has changed.
 * NetworkEventsView is the events detail and fills its labels and table from the store.
 */
#include "Tallyvane/Bandwidth/Page/NetworkPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Page/BandwidthAnalysisView.h"
#include "Tallyvane/Bandwidth/Page/InternetAnalysisView.h"
#include "Tallyvane/Bandwidth/Page/NetworkContent.h"
#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/AppModel.h"

namespace tallyvane {

namespace {

constexpr int kEventWidth = 100; // the "Event" column, whatever its longest kind

// Returns the empty value label, which the caller keeps and fills on later refreshes.
QLabel* addFactRow(QVBoxLayout* column, const char* title, QWidget* owner)
{
    auto* row = new QHBoxLayout;
    row->addWidget(PageWidgets::label(title, TextStyle::callout, Tone::secondary, owner));
    row->addStretch();
    auto* value = PageWidgets::label("", TextStyle::callout, Tone::primary, owner);
    row->addWidget(value);
    column->addLayout(row);
    return value;
}

// Replaces the rows completely, whatever was there before; an empty list leaves the host blank.
void fillConnectionRows(QWidget* host, const std::vector<NetworkIdentity::Connection>& connections)
{
    // Direct children are enough, because deleting a widget deletes its own children. Collecting
    // those too would leave dangling pointers in the list.
    for (auto* child : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    // The cast is unchecked, so the host must have been given its column layout beforehand, as the
    // NetworkEventsView constructor does.
    auto* column = static_cast<QVBoxLayout*>(host->layout());
    // Deleting the labels leaves their row layouts behind as items; without this loop old rows
    // would pile up as empty spacing.
    while (auto* item = column->takeAt(0))
        delete item;
    for (const auto& connection : connections) {
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel(host);
        // The desktop theme's icon is preferred, with the app's own symbol as the fallback.
        icon->setPixmap(QIcon::fromTheme(
            connection.symbolName == "wifi" ? QStringLiteral("network-wireless") : QStringLiteral("network-wired"),
            Symbols::icon(connection.symbolName))
                            .pixmap(16, 16));
        row->addWidget(icon);
        row->addWidget(PageWidgets::label(connection.type, TextStyle::callout, Tone::primary, host));
        row->addWidget(
            PageWidgets::label(NetworkIdentity::shownName(connection), TextStyle::callout, Tone::primary, host));
        row->addStretch();
        auto* address = PageWidgets::label(connection.localIP, TextStyle::callout, Tone::primary, host);
        // Lets the user select the address and copy it.
        address->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(address);
        row->addWidget(PageWidgets::label(connection.signal, TextStyle::callout, Tone::secondary, host));
        column->addLayout(row);
    }
}

} // namespace

NetworkEventsView::NetworkEventsView(BandwidthAnalysisView& view, QWidget* parent)
    : PagePart(parent)
    , m_view(view)
{
    auto* column = PageWidgets::column(this, 14);

    auto* current = new QWidget;
    auto* currentColumn = PageWidgets::column(current, 8);
    auto* checkRow = new QHBoxLayout;
    m_connectivity = PageWidgets::label("", TextStyle::body, Tone::primary, current);
    // The text takes the room up to the button: a wrapping label beside a stretch gets only its
    // narrowest width and breaks onto a second line with room to spare.
    checkRow->addWidget(m_connectivity, 1);
    m_refresh = new QPushButton(QStringLiteral("Refresh identity"), current);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_view.services().store.refresh(); });
    checkRow->addWidget(m_refresh);
    currentColumn->addLayout(checkRow);
    m_connectionRows = new QWidget(current);
    PageWidgets::column(m_connectionRows, 8);
    currentColumn->addWidget(m_connectionRows);
    m_publicAddress = addFactRow(currentColumn, "Public address", current);
    m_publicLocation = addFactRow(currentColumn, "Advertised IP location", current);
    currentColumn->addWidget(
        PageWidgets::label(NetworkContent::identityCaption(), TextStyle::caption, Tone::secondary, current));
    column->addWidget(new AnalysisSection(QStringLiteral("Current network"), current, std::nullopt, false, this));

    auto* observed = new QWidget;
    auto* observedColumn = PageWidgets::column(observed, 8);
    m_table = PageWidgets::table({ "Time", "Event", "Detail" }, {}, 270, 165, observed);
    m_table->setObjectName(QStringLiteral("eventsTable"));
    observedColumn->addWidget(m_table);
    observedColumn->addWidget(PageWidgets::label(
        "Events start when this version records them. Sleep is a monitoring gap, not an internet outage.",
        TextStyle::caption, Tone::secondary, observed));
    column->addWidget(new AnalysisSection(
        QStringLiteral("Observed events \u00b7 selected range"), observed, std::nullopt, false, this));
    fillConnectionRows(m_connectionRows, m_connections);
    refresh();
}

// Reads everything from the store and the view again, so it can be called at any time after
// construction.
void NetworkEventsView::refresh()
{
    const auto& store = m_view.services().store;
    m_connectivity->setText(QString::fromStdString(NetworkContent::connectivityText(store.internetAvailable())));
    // Asking for the identity again is offered only while collection is switched on.
    m_refresh->setEnabled(m_view.services().model.state().settings.bandwidth.collect);
    // Rebuilding destroys the address labels and with them a text selection, so the rows are left
    // alone while the connections are unchanged.
    if (store.networkConnections() != m_connections) {
        m_connections = store.networkConnections();
        fillConnectionRows(m_connectionRows, m_connections);
    }
    m_publicAddress->setText(QString::fromStdString(store.publicAddress()));
    m_publicLocation->setText(QString::fromStdString(store.publicLocation()));
    std::vector<std::vector<std::string>> rows;
    for (const auto& event : NetworkContent::eventsInRange(store.events(), m_view.rangeStart(), m_view.rangeEnd()))
        rows.push_back({ m_view.services().clock.dateStandardTime(event.time), event.kind, event.detail });
    PageWidgets::fillTable(m_table, rows, 165);
    // Set after the fill, so that the fixed width has the last word.
    m_table->setColumnWidth(1, kEventWidth);
}

NetworkPage::NetworkPage(BandwidthAnalysisView& view, WiFiFactory wifi, QWidget* parent)
    : PagePart(parent)
    , m_view(view)
    , m_wifi(std::move(wifi))
{
    auto* column = PageWidgets::column(this, 14);
    m_picker = new SegmentedPicker(QStringLiteral("Network detail"),
        { { "internet", "Internet quality" }, { "wifi", "Wi-Fi" }, { "events", "Events" } }, this);
    // The pick doesn't switch the detail here; it only tells the view, and refresh() follows the
    // view's state.
    connect(
        m_picker, &SegmentedPicker::picked, this, [this](const std::string& value) { m_view.setNetworkPage(value); });
    // The picker must be in the layout before the first refresh(), because rebuildDetail() appends
    // the detail at the end.
    column->addWidget(m_picker);
    refresh();
}

// Takes the cheapest update that fits: a new widget for another kind, a moved range for internet
// quality, a refill for events, and for Wi-Fi nothing unless the period has changed.
void NetworkPage::refresh()
{
    const auto& detail = m_view.state().networkPage;
    m_picker->setCurrent(detail);
    const std::pair period(m_view.rangeStart(), m_view.rangeEnd());
    if (!m_detail || detail != m_detailKind) {
        rebuildDetail();
    } else if (auto* internet = qobject_cast<InternetAnalysisView*>(m_detail)) {
        // Passes whether the choice itself changed, not just the bounds. "today" moving on by a
        // minute keeps the inspected time; going from "today" to "week" drops it.
        internet->setPeriod(period.first, period.second, m_view.rangeChoice() != m_detailChoice);
    } else if (auto* events = dynamic_cast<NetworkEventsView*>(m_detail)) {
        events->refresh();
    } else if (detail == "wifi" && period != m_detailPeriod) {
        // Moving the existing Wi-Fi widget is optional for the services; without that callback a
        // new one is made for the new period.
        if (const auto& move = m_view.services().wifiPeriod)
            move(m_detail, period.first, period.second);
        else
            rebuildDetail();
    }
    // Recorded last, since the branches above compare against the previous period and choice.
    m_detailPeriod = period;
    m_detailChoice = m_view.rangeChoice();
}

void NetworkPage::rebuildDetail()
{
    // Deleting the old widget also takes it out of the layout, so the new one doesn't end up
    // beside it.
    delete m_detail;
    const auto& detail = m_view.state().networkPage;
    // Remembered so that refresh() can tell a change of kind from a change of range.
    m_detailKind = detail;
    const auto& services = m_view.services();
    if (detail == "internet") {
        // The system monitor may be null; a plain label then takes the place of the history.
        if (auto* system = services.system)
            m_detail = new InternetAnalysisView(
                { services.model, *system, m_view.rangeStart(), m_view.rangeEnd(), services.clock, services.panels },
                this);
        else
            m_detail = PageWidgets::label(
                "The internet-check history is not available.", TextStyle::callout, Tone::secondary, this);
    } else if (detail == "wifi") {
        // The factory must return a widget, as it is used at once. Setting the parent makes this
        // page its owner, so the delete above or the page's own destruction frees it.
        m_detail = m_wifi(m_view.rangeStart(), m_view.rangeEnd());
        m_detail->setParent(this);
    } else {
        // Covers "events", and would also take a kind not named above.
        m_detail = new NetworkEventsView(m_view, this);
    }
    layout()->addWidget(m_detail);
}

} // namespace tallyvane
