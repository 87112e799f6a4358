#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/Kit/MenuKitRules.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Model/ModelReading.h"
#include "Tallyvane/Models/ModelInsights.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

// What one provider card of the models dropdown shows, worked out from one provider record and the
// dropdown's `now`: the chip, and up to two window columns with bar, pace marker and reset line.
// Pure; the card widget only lays these out.
namespace tallyvane::ModelsMenuCard {

enum class WindowKind { weekly, fiveHour, other };
// Weekly is tested first: a title that passes both tests is weekly.
WindowKind windowKind(std::string_view title);

struct Chip {
    std::string text;
    ChipTone tone = ChipTone::plain;
    bool operator==(const Chip&) const = default;
};
Chip statusChip(const ModelInsights& insights, Date now, const ModelTimeFormat& format);

// The five-hour and weekly windows when the record has either, else its first two windows.
std::vector<UsageWindow> cardWindows(const ModelInsights& insights);

// The elapsed share (0...1) of a weekly or five-hour window with a reset; none otherwise.
std::optional<double> paceMarker(const UsageWindow& window, Date now);
// The bar's tooltip: empty without a marker.
std::string paceHelp(std::optional<double> marker);
// The time after "Resets ": the short time on the same day, the weekday within six days, else
// weekday, day and month.
std::string resetTimeText(Date reset, Date now, const ModelTimeFormat& format);

struct ResetLine {
    std::string left;
    std::string trailing;
    bool operator==(const ResetLine&) const = default;
};
ResetLine resetLine(const UsageWindow& window, const ModelInsights& insights, Date now, const ModelTimeFormat& format);

struct Column {
    std::string title; // the window's own title: the column's identity
    std::string label; // "Weekly", "5-hour" or the title
    std::string percent;
    double fraction = 0;
    std::optional<double> marker;
    std::string help;
    ResetLine reset;
    bool operator==(const Column&) const = default;
};
Column windowColumn(const UsageWindow& window, const ModelInsights& insights, Date now, const ModelTimeFormat& format);

struct Card {
    ModelKind kind;
    std::string title;
    Chip chip;
    double opacity = 1;
    std::vector<Column> columns {};
    std::string emptyText {}; // when there are no columns
    bool operator==(const Card&) const = default;
};
Card card(const ModelInsights& insights, Date now, const ModelTimeFormat& format);

} // namespace tallyvane::ModelsMenuCard
