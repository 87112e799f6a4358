#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Models/Analysis/InspectorContent.h"
#include "Tallyvane/Models/Analysis/PlanFitContent.h"
#include "Tallyvane/Models/Analysis/ReadingTables.h"
#include "Tallyvane/Models/Analysis/ServiceFreshnessContent.h"

class QLabel;
class QVBoxLayout;

namespace tallyvane {

class MenuMeterBar;
class ReadingLedgerModel;

// The pane beside the consumption chart. New content sets the texts of the widgets it has: a
// window's block stays while its window is shown, so a new reading or another inspected position
// keeps every widget the pane shows.
class ObservationInspector : public QWidget {
public:
    explicit ObservationInspector(QWidget* parent = nullptr);
    void setContent(const InspectorContent& content, const NamedColor& tint);

private:
    class WindowBlock;
    QVBoxLayout* m_windowColumn;
    std::vector<WindowBlock*> m_windows;
    QLabel* m_headline;
    QLabel* m_quality;
    std::optional<bool> m_qualityWarning;
    QLabel* m_paused;
    QLabel* m_noObservation;
    QLabel* m_observationTime;
    QWidget* m_usedRow;
    QLabel* m_used;
    QWidget* m_changeRow;
    QLabel* m_change;
    QLabel* m_noChange;
    QLabel* m_changeNote;
    QLabel* m_sharedCap;
    QWidget* m_resetsRow;
    QLabel* m_resets;
    QLabel* m_resetsNote;
    QLabel* m_detailsChecked;
};

} // namespace tallyvane

// The analysis page's sections laid out from their content; the page places them.

namespace tallyvane::AnalysisSections {

// The assessment, the cycle rows and the coverage caption (or the no-cycles note) into `column`.
void planFit(QVBoxLayout* column, const PlanFitContent& content, const NamedColor& tint);
// The current limits table and its caption.
QWidget* currentLimitsTable(const std::vector<QuotaObservation>& rows, const ReadingTables& tables);
// The reading ledger (newest first) over `model`, which the table takes, and its caption.
QWidget* readingLedger(ReadingLedgerModel* model);
// Both service-and-freshness sections; `openAccounts` backs the "Account and connection details" links.
QWidget* serviceAndFreshness(const ServiceFreshnessContent& content, const std::function<void()>& openAccounts);

} // namespace tallyvane::AnalysisSections
