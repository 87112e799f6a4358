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
#include "Tallyvane/Bandwidth/Page/PageWidgets.h"
#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/AppModel.h"

namespace tallyvane {

NetworkPage::NetworkPage(BandwidthAnalysisView& view, WiFiFactory wifi, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    auto* column = PageWidgets::column(this, 14);
    m_picker = new SegmentedPicker(QStringLiteral("Network detail"),
        { { "internet", "Internet quality" }, { "wifi", "Wi-Fi" }, { "events", "Events" } }, this);
    m_picker->setCurrent(view.state().networkPage);
    connect(
        m_picker, &SegmentedPicker::picked, this, [this](const std::string& value) { m_view.setNetworkPage(value); });
    column->addWidget(m_picker);
    const auto& detail = view.state().networkPage;
    if (detail == "internet") {
        if (auto* system = view.services().system)
            column->addWidget(
                new InternetAnalysisView({ view.services().model, *system, view.rangeStart(), view.rangeEnd(),
                                             view.services().clock, view.services().panels },
                    this));
        else
            column->addWidget(PageWidgets::label(
                "The internet-check history is not available.", TextStyle::callout, Tone::secondary, this));
    } else if (detail == "wifi") {
        QWidget* page = wifi(view.rangeStart(), view.rangeEnd());
        page->setParent(this);
        column->addWidget(page);
    } else {
        column->addWidget(eventsView());
    }
}

QWidget* NetworkPage::eventsView()
{
    const auto& store = m_view.services().store;
    auto* events = new QWidget(this);
    auto* column = PageWidgets::column(events, 14);

    auto* current = new QWidget;
    auto* currentColumn = PageWidgets::column(current, 8);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(PageWidgets::label(
        NetworkContent::connectivityText(store.internetAvailable()), TextStyle::body, Tone::primary, current));
    checkRow->addStretch();
    auto* refresh = new QPushButton(QStringLiteral("Refresh identity"), current);
    refresh->setEnabled(m_view.services().model.state().settings.bandwidth.collect);
    connect(refresh, &QPushButton::clicked, this, [this] { m_view.services().store.refresh(); });
    checkRow->addWidget(refresh);
    currentColumn->addLayout(checkRow);
    for (const auto& connection : store.networkConnections()) {
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel(current);
        icon->setPixmap(QIcon::fromTheme(
            connection.symbolName == "wifi" ? QStringLiteral("network-wireless") : QStringLiteral("network-wired"),
            Symbols::icon("arrow.up.arrow.down"))
                            .pixmap(16, 16));
        row->addWidget(icon);
        row->addWidget(PageWidgets::label(connection.type, TextStyle::callout, Tone::primary, current));
        row->addWidget(PageWidgets::label(
            NetworkContent::connectionName(connection.name), TextStyle::callout, Tone::primary, current));
        row->addStretch();
        auto* address = PageWidgets::label(connection.localIP, TextStyle::callout, Tone::primary, current);
        address->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(address);
        row->addWidget(PageWidgets::label(connection.signal, TextStyle::callout, Tone::secondary, current));
        currentColumn->addLayout(row);
    }
    for (const auto& [title, value] : { std::pair("Public address", store.publicAddress()),
             std::pair("Advertised IP location", store.publicLocation()) }) {
        auto* row = new QHBoxLayout;
        row->addWidget(PageWidgets::label(title, TextStyle::callout, Tone::secondary, current));
        row->addStretch();
        row->addWidget(PageWidgets::label(value, TextStyle::callout, Tone::primary, current));
        currentColumn->addLayout(row);
    }
    currentColumn->addWidget(
        PageWidgets::label(NetworkContent::identityCaption(), TextStyle::caption, Tone::secondary, current));
    column->addWidget(new AnalysisSection(QStringLiteral("Current network"), current, std::nullopt, false, events));

    auto* observed = new QWidget;
    auto* observedColumn = PageWidgets::column(observed, 8);
    std::vector<std::vector<std::string>> rows;
    for (const auto& event : NetworkContent::eventsInRange(store.events(), m_view.rangeStart(), m_view.rangeEnd()))
        rows.push_back({ m_view.services().clock.dateStandardTime(event.time), event.kind, event.detail });
    auto* table = PageWidgets::table({ "Time", "Event", "Detail" }, rows, 270, 165, observed);
    table->setObjectName(QStringLiteral("eventsTable"));
    observedColumn->addWidget(table);
    observedColumn->addWidget(PageWidgets::label(
        "Events start when this version records them. Sleep is a monitoring gap, not an internet outage.",
        TextStyle::caption, Tone::secondary, observed));
    column->addWidget(new AnalysisSection(
        QStringLiteral("Observed events \u00b7 selected range"), observed, std::nullopt, false, events));
    return events;
}

} // namespace tallyvane
