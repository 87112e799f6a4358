#pragma once

#include <vector>

#include "Tallyvane/Bandwidth/Page/AppActivityRows.h"
#include "Tallyvane/Charts/ChartContent.h"

class QWidget;

namespace tallyvane {

class BandwidthAnalysisView;

// The rates section above every bandwidth page and the traffic page's chart section, built afresh
// from the central model and the store at every draw.
namespace TrafficPage {

// The four tiles, the caption and the coverage note.
QWidget* ratesSection(BandwidthAnalysisView& view, QWidget* parent);
// The rate chart ("recent") or the volume chart, the inspector, the readout, the caption and the
// notes.
QWidget* chartSection(BandwidthAnalysisView& view, QWidget* parent);
// An application's per-minute download and upload bars, side by side.
ChartContent appChart(const std::vector<AppActivityRows::BucketPoint>& points);

} // namespace TrafficPage

} // namespace tallyvane
