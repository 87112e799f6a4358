/*
 * Formats quota readings into the strings of two tables, the current limits and the ledger. Both
 * take window names and short times from the same helpers, so a reading looks alike in each. The
 * ledger adds longer help texts and replaces missing values with words.
 */
#include "Tallyvane/Models/Analysis/ReadingTables.h"

#include <algorithm>

#include <fmt/format.h>

#include "Tallyvane/Charts/MeterWindowLabels.h"

namespace tallyvane {

std::string ReadingTables::shortTime(Date date) const
{
    return MeterWindowLabels::readingTime(date, calendar, hourCycle);
}

std::string ReadingTables::fullTime(Date date) const
{
    // Uses the locale's long form of the local time, where shortTime() follows the calendar and
    // hour cycle instead.
    return format.locale.toString(format.local(date), QLocale::LongFormat).toStdString();
}

std::vector<ReadingTables::LimitRow> ReadingTables::limits(const std::vector<QuotaObservation>& rows) const
{
    std::vector<LimitRow> result;
    result.reserve(rows.size());
    // Keeps the input order and yields one row per reading, without merging or filtering.
    for (const auto& row : rows)
        result.push_back(
            { row.id(), row.provider, MeterWindowLabels::windowLabel(row.window), fmt::format("{:.0f}%", row.used),
                row.reset ? shortTime(roundedToMinute(*row.reset)) : row.resetText.value_or("Not reported") });
    return result;
}

ReadingTables::LedgerRow ReadingTables::ledgerRow(const QuotaObservation& row) const
{
    LedgerRow cells;
    cells.id = row.id();
    cells.provider = row.provider;
    cells.window = MeterWindowLabels::windowLabel(row.window);
    cells.used = fmt::format("{:.0f}%", row.used);
    cells.observed = row.observedAt ? shortTime(*row.observedAt) : "Unknown";
    cells.observedHelp = row.observedAt ? fullTime(*row.observedAt) : "Unknown observation time";
    cells.fetched = shortTime(row.fetchedAt);
    cells.fetchedHelp = fullTime(row.fetchedAt);
    if (row.reset) {
        // The cell shows the reset rounded to the minute, while the help text keeps the exact
        // time.
        cells.reset = shortTime(roundedToMinute(*row.reset));
        cells.resetHelp = fullTime(*row.reset);
    } else {
        // Without a reset date the provider's own wording stands in; the fixed phrases appear only
        // when that is missing too.
        cells.reset = row.resetText.value_or("Not reported");
        cells.resetHelp = row.resetText.value_or("Reset not reported");
    }
    cells.quality = row.confirmed ? "Confirmed" : "Cached / unconfirmed";
    return cells;
}

int ReadingTables::limitsHeight(std::size_t rows)
{
    // One row gives 55 and is raised to 70, four give 130, and ten give 280 and are cut to 260.
    return static_cast<int>(std::clamp<std::size_t>(25 * rows + 30, 70, 260));
}

} // namespace tallyvane
