#pragma once

#include <QColor>

#include <functional>
#include <vector>

#include "Tallyvane/Models/Analysis/InspectorContent.h"
#include "Tallyvane/Models/Analysis/PlanFitContent.h"
#include "Tallyvane/Models/Analysis/ReadingTables.h"
#include "Tallyvane/Models/Analysis/ServiceFreshnessContent.h"

class QVBoxLayout;
class QWidget;

// The analysis page's sections laid out from their content; the page places them.
namespace tallyvane {
class ReadingLedgerModel;
}

namespace tallyvane::AnalysisSections {

// The assessment, the cycle rows and the coverage caption (or the no-cycles note) into `column`.
void planFit(QVBoxLayout* column, const PlanFitContent& content, const QColor& tint);
// The pane beside the consumption chart.
QWidget* inspector(const InspectorContent& content, const QColor& tint);
// The current limits table and its caption.
QWidget* currentLimits(const std::vector<QuotaObservation>& rows, const ReadingTables& tables);
// The reading ledger (newest first) over `model`, which the table takes, and its caption.
QWidget* readingLedger(ReadingLedgerModel* model);
// Both service-and-freshness sections; `openAccounts` backs the "Account and connection details" links.
QWidget* serviceAndFreshness(const ServiceFreshnessContent& content, const std::function<void()>& openAccounts);

} // namespace tallyvane::AnalysisSections
