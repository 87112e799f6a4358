#pragma once

#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "ModelsCore/QuotaObservation.h"
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane {

// The cells of the current-limits table and of the reading ledger: exact stored values, missing
// ones named in words, never zero.
struct ReadingTables {
    struct LimitRow {
        std::string id, provider, limit, used, reset;
    };
    struct LedgerRow {
        std::string id, provider, window, used;
        std::string observed, observedHelp;
        std::string fetched, fetchedHelp;
        std::string reset, resetHelp;
        std::string quality;
    };

    Calendar calendar = Calendar::current();
    ClockText::HourCycle hourCycle = ClockText::localeHourCycle();
    ModelTimeFormat format = {};

    std::vector<LimitRow> limits(const std::vector<QuotaObservation>& rows) const;
    // The cells of one ledger row; the ledger formats only the rows it shows.
    LedgerRow ledgerRow(const QuotaObservation& row) const;
    // 25 per row plus 30, from 70 to 260.
    static int limitsHeight(std::size_t rows);

    static constexpr int kLedgerHeight = 420;
    static constexpr const char* kLimitsCaption
        = "Exact returned values, including last-good readings. The summary above withholds available capacity "
          "when the reading is not current or an earlier limit is missing.";
    static constexpr const char* kLedgerCaption
        = "Scroll horizontally for all fields. Observation and fetch time are separate. Historical values do not "
          "establish how many prompts, tokens or dollars were used.";

private:
    std::string shortTime(Date date) const;
    std::string fullTime(Date date) const;
};

} // namespace tallyvane
