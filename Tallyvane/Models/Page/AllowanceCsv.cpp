/*
 * Turns quota readings into rows for CSV output and names the output file. Both depend on one
 * optional kind: its display name starts the file name and selects the readings whose stored
 * provider equals it exactly, while no kind selects every reading.
 */
#include "Tallyvane/Models/Page/AllowanceCsv.h"

#include <charconv>
#include <cmath>

#include "MeterCore/Dates.h"

namespace tallyvane::AllowanceCsv {

std::string fileName(const std::optional<ModelKind>& kind)
{
    return (kind ? kind->displayName() : std::string("Model")) + "-Allowances.csv";
}

std::string percentText(double used)
{
    // Infinity and NaN give an empty cell instead of a word in a number column.
    if (!std::isfinite(used))
        return {};
    char digits[32];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), used).ptr;
    std::string text(digits, end);
    // Text with neither point nor exponent is a whole number: 42 gives "42", then "42.0", while
    // 12.5 and 1e+30 stay unchanged.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

CsvFormat::Rows rows(const std::vector<QuotaObservation>& detailed, const std::optional<ModelKind>& kind)
{
    CsvFormat::Rows result { { "provider", "window", "used_pct", "observed_utc", "fetched_utc", "reset_utc",
        "confirmed" } };
    const std::optional<std::string> provider = kind ? std::optional(kind->displayName()) : std::nullopt;
    const auto optionalTime
        = [](const std::optional<Date>& date) { return date ? Dates::utcText(*date) : std::string(); };
    for (const auto& row : detailed) {
        if (provider && row.provider != *provider)
            continue;
        result.push_back({ row.provider, row.window, percentText(row.used), optionalTime(row.observedAt),
            Dates::utcText(row.fetchedAt), optionalTime(row.reset), row.confirmed ? "true" : "false" });
    }
    return result;
}

} // namespace tallyvane::AllowanceCsv
