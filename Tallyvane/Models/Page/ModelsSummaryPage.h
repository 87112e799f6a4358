#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Models/Page/ModelDailyBars.h"
#include "Tallyvane/Models/Page/ModelPageContext.h"

namespace tallyvane {

class LocalUsageStore;

// The overview of every provider: one clickable row each with its weekly bar, the weekly-cap verdict
// and the next reset, then the tokens per day the command-line tools recorded on this machine.
namespace ModelsSummaryPage {

using Open = std::function<void(const ModelKind&)>;
// The hour indexes of the tools' ledgers as the page reads them: none for a tool without one.
using LedgerOf = std::function<const LocalUsageHourIndex*(LocalUsageTool)>;

// The row's texts and bar, tested without drawing.
struct Row {
    std::string caption; // "Weekly · 42%", "Weekly · 42% (last)", "Weekly · no reading"
    std::optional<double> fill; // the weekly use, 0–100
    std::optional<double> marker; // the projection's upper estimate, else the typical peak, 0–100
    std::string headline;
    bool warning = false;
    std::string secondLine;
    std::string reset; // "Resets tomorrow at 3:41 PM", empty without a weekly reset
};
Row row(const ModelInsights& insights, const ModelPageContext& context);
// Width of the weekly fill in a bar `width` points wide: at least 3 points, at most the bar.
double fillWidth(double used, double width);
// One series per tool with a ledger, Codex first, over the last 30 days.
std::vector<ModelDailyBars::Series> localSeries(const LedgerOf& ledger, Date now, const Calendar& calendar);

// The page, filled again in place at each redraw: the same rows, chart and lists take the new
// figures; only a provider that came or went adds or removes its row, so the scroll
// position, keyboard focus and an open explanation stay.
class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(QWidget* parent = nullptr);
    void fill(const ModelPageContext& context, const LedgerOf& ledger, const Open& open);

private:
    class Table;
    class Beside;
    Table* m_table;
    Beside* m_beside;
};

// A new page, filled.
Page* build(const ModelPageContext& context, const LedgerOf& ledger, const Open& open);

} // namespace ModelsSummaryPage

} // namespace tallyvane
