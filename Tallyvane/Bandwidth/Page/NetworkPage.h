#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BandwidthCore/NetworkIdentity.h"
#include "MeterCore/Date.h"
#include "Tallyvane/Bandwidth/Page/PageWidgets.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace tallyvane {

class BandwidthAnalysisView;
class SegmentedPicker;

// The network page's events view: the current network and the event log of the range, updated in
// place (the log keeps its scroll position).
class NetworkEventsView : public PagePart {
public:
    NetworkEventsView(BandwidthAnalysisView& view, QWidget* parent);
    void refresh() override;
    QTableWidget* table() const { return m_table; }

private:
    BandwidthAnalysisView& m_view;
    QLabel* m_connectivity;
    QPushButton* m_refresh;
    QWidget* m_connectionRows;
    std::vector<NetworkIdentity::Connection> m_connections;
    QLabel* m_publicAddress;
    QLabel* m_publicLocation;
    QTableWidget* m_table;
};

// The bandwidth page's network page: a switch between the internet-check history, the Wi-Fi link
// history and the events view. The shown detail is made again only when another is picked; a
// publish or a new range updates it in place.
class NetworkPage : public PagePart {
    Q_OBJECT
public:
    using WiFiFactory = std::function<QWidget*(Date start, Date end)>;
    NetworkPage(BandwidthAnalysisView& view, WiFiFactory wifi, QWidget* parent = nullptr);
    void refresh() override;

    SegmentedPicker* detailPicker() const { return m_picker; }
    QWidget* detail() const { return m_detail; }

private:
    void rebuildDetail();

    BandwidthAnalysisView& m_view;
    WiFiFactory m_wifi;
    SegmentedPicker* m_picker;
    QWidget* m_detail = nullptr;
    std::string m_detailKind;
    std::pair<Date, Date> m_detailPeriod;
    std::uint64_t m_detailChoice = 0;
};

} // namespace tallyvane
