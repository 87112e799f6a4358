#pragma once

#include <QLocale>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BandwidthCore/SpeedTestResult.h"

// The dashboard's speed-test lines from the store's results: the latest test and its latency, the
// best recent test, the average, and the failure message. Figures carry one decimal in the
// locale's own separators. Pure.
namespace tallyvane::SpeedTestLines {

struct SpeedResultLine {
    std::string title;
    std::string detail;
    bool operator==(const SpeedResultLine&) const = default;
};

struct Inputs {
    const std::vector<SpeedTestResult>& tests; // newest first
    const std::optional<SpeedTestResult>& best;
    const std::optional<std::pair<double, double>>& average;
    const std::optional<std::string>& message;
};

std::vector<SpeedResultLine> lines(const Inputs& inputs, const QLocale& locale = QLocale());

} // namespace tallyvane::SpeedTestLines
