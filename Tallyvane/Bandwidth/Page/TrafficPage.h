#pragma once

#include <string>
#include <vector>

#include "Tallyvane/Bandwidth/Page/AppActivityRows.h"
#include "Tallyvane/Bandwidth/Page/PageClock.h"
#include "Tallyvane/Bandwidth/Page/PageWidgets.h"
#include "Tallyvane/Charts/ChartContent.h"

class QLabel;

namespace tallyvane {

class AnalysisSection;
class AppTrafficSection;
class BandwidthAnalysisView;
class ChartView;
class ReadingNotes;
class ReadingTimeInspector;

// The rates section above every bandwidth page: the four tiles, the caption and the coverage note,
// updated in place from the central model and the store.
class RatesSection : public PagePart {
public:
    RatesSection(BandwidthAnalysisView& view, QWidget* parent);
    void refresh() override;
    ReadingNotes* notes() const { return m_notes; }
    QLabel* caption() const { return m_caption; }

private:
    BandwidthAnalysisView& m_view;
    MetricGrid* m_tiles;
    QLabel* m_caption;
    QLabel* m_coverage;
    ReadingNotes* m_notes;
};

// The traffic page: the rate chart ("recent") or the volume chart with its inspector, readout,
// caption and notes, over the application table the page keeps (handed back to the page before
// this part goes).
class TrafficPageView : public PagePart {
public:
    TrafficPageView(BandwidthAnalysisView& view, AppTrafficSection* apps, QWidget* parent);
    ~TrafficPageView() override;
    void refresh() override;
    ReadingTimeInspector* inspector() const { return m_inspector; }
    ReadingNotes* notes() const { return m_notes; }

private:
    BandwidthAnalysisView& m_view;
    AppTrafficSection* m_apps;
    AnalysisSection* m_section;
    ChartView* m_chart;
    ReadingTimeInspector* m_inspector;
    QLabel* m_readout;
    QLabel* m_caption;
    ReadingNotes* m_notes;
};

namespace TrafficPage {
// An application's per-minute download and upload bars, side by side.
ChartContent appChart(const std::vector<AppActivityRows::AppBucketPoint>& points, const PageClock& clock);
// What a screen reader calls that chart.
std::string appChartName(const std::string& displayName);
} // namespace TrafficPage

} // namespace tallyvane
