#pragma once

#include <QWidget>

#include <functional>

#include "MeterCore/Date.h"

namespace tallyvane {

class BandwidthAnalysisView;
class SegmentedPicker;

// The bandwidth page's network page: a switch between the internet-check history, the Wi-Fi link
// history and the events view (the current network and the event log of the range).
class NetworkPage : public QWidget {
    Q_OBJECT
public:
    using WiFiFactory = std::function<QWidget*(Date start, Date end)>;
    NetworkPage(BandwidthAnalysisView& view, WiFiFactory wifi, QWidget* parent = nullptr);

    SegmentedPicker* detailPicker() const { return m_picker; }

private:
    QWidget* eventsView();

    BandwidthAnalysisView& m_view;
    SegmentedPicker* m_picker;
};

} // namespace tallyvane
