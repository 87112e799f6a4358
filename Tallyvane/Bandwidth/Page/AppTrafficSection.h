#pragma once

#include <QWidget>

#include "BandwidthCore/AppBandwidth.h"

class QLabel;
class QLineEdit;
class QTableWidget;
class QVBoxLayout;

namespace tallyvane {

class BandwidthAnalysisView;
class ChartView;

// The traffic page's table of the applications traffic was attributed to in the range: search,
// sortable columns with each row's share of the displayed traffic, and the selected row's
// per-minute chart with the way to its detail window. It stays while the page redraws, so the
// search field keeps its focus and the table its selection. Main thread only.
class AppTrafficSection : public QWidget {
    Q_OBJECT
public:
    AppTrafficSection(BandwidthAnalysisView& view, QWidget* parent = nullptr);

    // Shows the frame's rows as they are now.
    void refresh();

    QLineEdit* searchField() const { return m_search; }
    QTableWidget* table() const { return m_table; }
    QLabel* emptyCaption() const { return m_empty; }
    QWidget* inspectionPanel() const { return m_panel; }
    QWidget* perAppWarning() const { return m_warning; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildPanel();

    BandwidthAnalysisView& m_view;
    QLineEdit* m_search;
    QWidget* m_warning;
    QTableWidget* m_table;
    QLabel* m_empty;
    QVBoxLayout* m_panelHost;
    QWidget* m_panel = nullptr;
    QLabel* m_panelTitle = nullptr;
    QLabel* m_panelProcesses = nullptr;
    ChartView* m_panelChart = nullptr;
    AppBandwidth m_panelRow;
    bool m_filling = false;
};

} // namespace tallyvane
