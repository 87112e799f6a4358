#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QPainter>

#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"
#include "Tallyvane/Models/Widgets/ProviderLogoAssets.h"

namespace tallyvane {
namespace {

namespace MWS = ModelWindowStyle;

const ModelTimeFormat kUSFormat { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
// 2026-12-12 15:41:00 UTC, a Saturday.
const Date kHelperNow = dateFromUnixSeconds(1'797'090'060);

TEST(ModelViewHelpersTest, ProviderColours)
{
    // A further account's text also starts with "claude": the account colour must win.
    EXPECT_EQ(&MWS::color({ "claude.team" }), &MeterChartStyle::claudeAccount());
    EXPECT_EQ(&MWS::color(ModelKind::claude()), &MeterChartStyle::claude());
    EXPECT_EQ(&MWS::color(ModelKind::codex()), &MeterChartStyle::codex());
    EXPECT_EQ(&MWS::color(ModelKind::gemini()), &MeterChartStyle::blue());
}

TEST(ModelViewHelpersTest, WindowLabels)
{
    for (const auto& [title, label] : std::vector<std::pair<std::string, std::string>> { { "Weekly", "7-day window" },
             { "7 DAYS", "7-day window" }, { "Codex \u00b7 1 Week", "7-day window" }, { "5 Hours", "5-hour window" },
             { "7 days \u00b7 Opus", "7 days \u00b7 Opus" }, { "Model:Opus", "Opus model" },
             { "Model: Sonnet", " Sonnet model" }, { "model:Opus", "model:Opus" } })
        EXPECT_EQ(MWS::windowLabel(title), label) << title;
}

TEST(ModelViewHelpersTest, RoundedToMinute)
{
    const double noon = 1'797'076'800; // 12:00:00 UTC
    EXPECT_EQ(roundedToMinute(dateFromUnixSeconds(noon + 30)), dateFromUnixSeconds(noon + 60));
    EXPECT_EQ(roundedToMinute(dateFromUnixSeconds(noon + 29.9)), dateFromUnixSeconds(noon));
    EXPECT_EQ(roundedToMinute(dateFromUnixSeconds(-90)), dateFromUnixSeconds(-120));
}

TEST(ModelViewHelpersTest, ResetCountdowns)
{
    QuotaObservation row { "claude", "Weekly", 40, {}, kHelperNow, {}, {}, true };
    EXPECT_EQ(MWS::resetCountdown(row, kHelperNow, kUSFormat), "Reset not reported");
    row.resetText = "Legacy history \u00b7 reset not stored";
    EXPECT_EQ(MWS::resetCountdown(row, kHelperNow, kUSFormat), "Reset Legacy history \u00b7 reset not stored");

    for (const auto& [seconds, text] :
        std::vector<std::pair<double, std::string>> { { -10, "Reset passed \u00b7 waiting for update" },
            { 0, "Reset passed \u00b7 waiting for update" }, { 0.5, "Resets in <1 min" }, { 59, "Resets in <1 min" },
            { 60, "Resets in 1 min" }, { 61, "Resets in 2 min" }, { 3'540, "Resets in 59 min" },
            { 3'541, "Resets in 1 hr 0 min" }, { 3'600, "Resets in 1 hr 0 min" }, { 86'399, "Resets in 24 hr 0 min" },
            // From a day on the time itself, rounded to the minute: 15:41:00 + 86,400 s + 31 s.
            { 86'400, "Resets Sun, Dec 13, 3:41 PM" }, { 86'431, "Resets Sun, Dec 13, 3:42 PM" } }) {
        row.reset = kHelperNow + Seconds(seconds);
        EXPECT_EQ(MWS::resetCountdown(row, kHelperNow, kUSFormat), text) << seconds;
    }
}

TEST(ModelViewHelpersTest, LogosOfTheThreeProvidersOnly)
{
    const auto& logos = providerLogoAssets();
    ASSERT_EQ(logos.size(), 3u);
    for (const auto& kind : { ModelKind::codex(), ModelKind::claude(), ModelKind::gemini() }) {
        const QImage* logo = providerLogo(kind);
        ASSERT_NE(logo, nullptr) << kind.rawValue;
        EXPECT_FALSE(logo->isNull());
        EXPECT_TRUE(logo->hasAlphaChannel());
        // Drawn, not blank: the centre row crosses the mark.
        int inked = 0;
        for (int x = 0; x < logo->width(); ++x)
            inked += qAlpha(logo->pixel(x, logo->height() / 2)) > 128;
        EXPECT_GT(inked, 0) << kind.rawValue;
    }
    EXPECT_EQ(providerLogo({ "claude.team" }), nullptr);
    // Loaded once: the same images on every call.
    EXPECT_EQ(&providerLogoAssets(), &logos);
}

} // namespace
} // namespace tallyvane
