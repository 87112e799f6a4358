#pragma once

#include <QLocale>
#include <QTimeZone>

#include <memory>
#include <optional>
#include <string>

#include "ModelsCore/QuotaObservation.h"
#include "ModelsCore/tests/QuotaRowFixtures.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/Plots/ModelAllowanceSeries.h"
#include "Tallyvane/Models/Plots/ModelCapacityButton.h"

namespace tallyvane::plottest {

// Monday 2026-12-07 00:00 UTC.
inline constexpr double kStart = 1'796'601'600;
inline constexpr double kHour = 3600;
inline constexpr double kWeek = 604'800;

inline Date at(double hours)
{
    return dateFromUnixSeconds(kStart + hours * kHour);
}

inline ModelTimeFormat usFormat()
{
    return { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
}

// The series as the plots hold them: shared and read-only.
inline std::shared_ptr<const ModelAllowanceSeries> shared(ModelAllowanceSeries series)
{
    return std::make_shared<const ModelAllowanceSeries>(std::move(series));
}

inline std::vector<std::shared_ptr<const ModelAllowanceSeries>> sharedAll(std::vector<ModelAllowanceSeries> list)
{
    std::vector<std::shared_ptr<const ModelAllowanceSeries>> result;
    for (auto& series : list)
        result.push_back(shared(std::move(series)));
    return result;
}

// A confirmed reading of `provider`'s `window` observed and fetched `hours` after kStart.
inline QuotaObservation reading(const std::string& provider, const std::string& window, double hours, double used,
    std::optional<double> resetHours = std::nullopt)
{
    const auto offset = [](double at) { return kStart - fixtures::kBase + at * kHour; };
    return fixtures::row(
        offset(hours), used, resetHours ? std::optional(offset(*resetHours)) : std::nullopt, window, provider);
}

// A ready Codex card at 10 hours, 30 % left in both its binding limits (5 hours and 7 days), checked
// at 9 hours.
inline ModelCapacityButton twoLimitCodexCard(bool selected)
{
    return { { ModelKind::codex(),
                 { { reading("Codex", "5 hours", 9, 70, 12), reading("Codex", "7 days", 9, 70, 20) }, false, {} }, true,
                 true, "" },
        selected, at(10), {}, usFormat() };
}

// Registers two further Claude accounts for the test's life: "Claude · Home" and "Claude · Work".
struct TwoClaudeAccounts {
    TwoClaudeAccounts()
    {
        ModelKind::setClaudeAccounts({ { "home", "home", std::nullopt }, { "work", "work", std::nullopt } });
    }
    ~TwoClaudeAccounts() { ModelKind::setClaudeAccounts({}); }
    TwoClaudeAccounts(const TwoClaudeAccounts&) = delete;
    TwoClaudeAccounts& operator=(const TwoClaudeAccounts&) = delete;
};

} // namespace tallyvane::plottest
