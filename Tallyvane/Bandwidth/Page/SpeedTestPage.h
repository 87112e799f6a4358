#pragma once

#include "Tallyvane/Bandwidth/Page/PageWidgets.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace tallyvane {

class BandwidthAnalysisView;

// The speed-test page: the button that starts a test, the store's last message and the results of
// the selected range, updated in place.
class SpeedTestPage : public PagePart {
public:
    SpeedTestPage(BandwidthAnalysisView& view, QWidget* parent);
    void refresh() override;

private:
    BandwidthAnalysisView& m_view;
    QPushButton* m_run;
    QLabel* m_message;
    QTableWidget* m_table;
};

} // namespace tallyvane
