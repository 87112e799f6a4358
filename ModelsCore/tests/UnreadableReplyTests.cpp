#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/JsonGuard.h"
#include "ModelsCore/AccountAnalysisParser.h"
#include "ModelsCore/ClaudeUsage.h"
#include "ModelsCore/CodexUsage.h"
#include "ModelsCore/QuotaParser.h"

using namespace tallyvane;

namespace {

const Date kReplyNow = dateFromUnixSeconds(1'797'000'000);

// The error a reader threw, as "<family>: <text>".
std::string failure(const std::function<void()>& read)
{
    try {
        read();
        return "(read)";
    } catch (const nlohmann::json::parse_error& error) {
        return std::string("JSON: ") + error.what();
    } catch (const std::exception& error) {
        return std::string("own: ") + error.what();
    }
}

} // namespace

// A reply that is not JSON fails with the guarded JSON reader's own error in every provider reader,
// not as a refusal of the reader's own; its text is the reader's fixed one, never a piece of the
// reply (a reply can hold a token).
TEST(UnreadableReplies, FailWithTheJsonReadersOwnError)
{
    using Reader = std::function<void(std::string_view)>;
    const std::pair<const char*, Reader> readers[] = {
        { "Claude usage", [](std::string_view body) { (void)ClaudeUsage::parseUsage(body); } },
        { "ChatGPT usage", [](std::string_view body) { (void)CodexUsage::parseUsage(body, kReplyNow); } },
        { "Codex rate limits", [](std::string_view body) { (void)QuotaParser::parse(body); } },
        { "Codex account activity",
            [](std::string_view body) { (void)AccountAnalysisParser::codexActivity(body, kReplyNow); } },
        { "Codex allowance details",
            [](std::string_view body) { (void)AccountAnalysisParser::codexAllowanceDetails(body, kReplyNow); } },
        { "Claude product breakdown",
            [](std::string_view body) { (void)AccountAnalysisParser::claudeProductActivity(body, true, kReplyNow); } },
    };
    const std::string bodies[] = { "x", "", "{\"access_token\": \"sk-ant-oat01-SECRET\t\"}" };
    for (const auto& body : bodies) {
        const auto guarded = failure([&] { (void)parseGuarded(body); });
        ASSERT_EQ(guarded.rfind("JSON: ", 0), 0u) << guarded;
        EXPECT_EQ(guarded.find("SECRET"), std::string::npos) << guarded;
        for (const auto& [name, read] : readers)
            EXPECT_EQ(failure([&] { read(body); }), guarded) << name << " fed \"" << body << '"';
    }
    // A document that is JSON but no object stays the reader's own refusal.
    for (const auto& [name, read] : readers)
        EXPECT_EQ(failure([&] { read("[]"); }).rfind("own: ", 0), 0u) << name;
}
