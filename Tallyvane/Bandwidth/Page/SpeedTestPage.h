#pragma once

class QWidget;

namespace tallyvane {

class BandwidthAnalysisView;

// The speed-test page: the button that starts a test, the store's last message and the results of
// the selected range. Built afresh at every draw.
namespace SpeedTestPage {
QWidget* build(BandwidthAnalysisView& view, QWidget* parent);
} // namespace SpeedTestPage

} // namespace tallyvane
