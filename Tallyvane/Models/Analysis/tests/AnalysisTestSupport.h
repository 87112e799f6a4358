#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Models/Analysis/ModelAnalysisFrame.h"
#include "Tallyvane/Models/tests/UsageStoreFixture.h"

namespace tallyvane::analysistest {

inline constexpr double kHourSeconds = 3'600;
inline constexpr double kDay = 86'400;

// A confirmed row observed at `at`.
inline QuotaObservation row(const std::string& provider, const std::string& window, double used, Date at,
    std::optional<Date> reset = std::nullopt, bool confirmed = true)
{
    return { provider, window, used, at, at, reset, std::nullopt, confirmed };
}

// The central model, the models store and the page's state over them: every kind connected (the
// plain Claude account and two further ones, "Team" and "Lab"), texts in US English and UTC.
class AnalysisTest : public UsageStoreTest {
protected:
    void SetUp() override
    {
        UsageStoreTest::SetUp();
        DefaultsValue::Array connected;
        for (const char* kind : { "claude", "claude.team", "claude.lab", "codex", "gemini" })
            connected.push_back({ std::string(kind) });
        m_defaults->set("connectedAccounts", { connected });
        m_defaults->set("provider.gemini.enabled", { true });
        model();
        ModelKind::setClaudeAccounts({ { "team", "team", std::nullopt }, { "lab", "lab", std::nullopt } });
        for (const char* kind : { "claude", "claude.team", "claude.lab", "codex", "gemini" })
            model().setConnected(kind, true);
        store();
    }
    void TearDown() override
    {
        m_frame.reset();
        UsageStoreTest::TearDown();
    }
    ModelAnalysisFrame& frame()
    {
        if (!m_frame)
            m_frame = std::make_unique<ModelAnalysisFrame>(ModelAnalysisFrame::Services { .model = model(),
                .store = store(),
                .defaults = *m_defaults,
                .clock = m_clock,
                .format = { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() } });
        return *m_frame;
    }
    void setInterval(std::int64_t seconds)
    {
        auto settings = model().state().settings;
        settings.modelIntervalSeconds = seconds;
        model().setSettings(settings);
    }
    // Weekly cycles ending at the given resets, observed every `step` seconds over the whole week
    // with use rising to `peak`.
    static std::vector<QuotaObservation> weeklyCycles(
        const std::string& provider, const std::vector<std::pair<Date, double>>& resetsAndPeaks, double step)
    {
        std::vector<QuotaObservation> rows;
        for (const auto& [reset, peak] : resetsAndPeaks) {
            const Date start = reset - Seconds(7 * kDay);
            for (double t = 0; t < 7 * kDay; t += step)
                rows.push_back(row(provider, "7 days", peak * t / (7 * kDay - step), start + Seconds(t), reset));
        }
        return rows;
    }

    std::unique_ptr<ModelAnalysisFrame> m_frame;
};

} // namespace tallyvane::analysistest
