#pragma once

#include <deque>
#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "ModelsCore/QuotaObservation.h"
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Model/ModelReading.h"
#include "Tallyvane/Model/RefreshObservation.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/UsageRecorder.h"

namespace tallyvane {

// What a provider page's reading details show for one kind: the limits of its current reading,
// its recorded allowance readings (newest 2,000, newest first) or its refresh attempts from the
// runtime journal. Read-only; built from the sources at every redraw.
struct ModelReadingDetails {
    static constexpr std::size_t kReadingLimit = 2000;
    static constexpr const char* kNoReadingText = "No current reading.";

    struct Line {
        std::string label;
        std::string value;
        bool operator==(const Line&) const = default;
    };
    struct Table {
        std::vector<std::string> columns;
        std::vector<std::vector<std::string>> rows;
        bool operator==(const Table&) const = default;
    };

    ModelKind kind;
    Calendar calendar = Calendar::current();
    ClockText::HourCycle hourCycle = ClockText::localeHourCycle();
    ModelTimeFormat format {};

    // One line per window of the kind's current reading; none without one.
    std::vector<Line> currentLimits(const ModelReadings& readings) const;
    Table readings(const UsageRecorder::RowList& recorded) const;
    // "12 recorded attempts · 2 failed".
    std::string refreshSummary(const std::deque<RefreshObservation>& journal) const;
    Table refreshes(const std::deque<RefreshObservation>& journal) const;

private:
    std::string readingTime(Date date) const;
    bool isMine(const RefreshObservation& attempt) const;
};

} // namespace tallyvane
