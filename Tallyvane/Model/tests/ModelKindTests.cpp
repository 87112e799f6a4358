#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tallyvane/Model/ModelKind.h"

using namespace tallyvane;

namespace {

std::vector<std::string> texts(const std::vector<ModelKind>& kinds)
{
    std::vector<std::string> result;
    for (const auto& kind : kinds)
        result.push_back(kind.rawValue);
    return result;
}

class ModelKindTest : public ::testing::Test {
protected:
    void TearDown() override { ModelKind::setClaudeAccounts({}); }
};

TEST_F(ModelKindTest, AllListsTheFurtherClaudeAccountsBetweenClaudeAndGemini)
{
    using Texts = std::vector<std::string>;
    EXPECT_EQ(texts(ModelKind::all()), (Texts { "codex", "claude", "gemini" }));
    ModelKind::setClaudeAccounts({ { "a", "Home", std::nullopt }, { "b", "Work", std::nullopt } });
    EXPECT_EQ(texts(ModelKind::all()), (Texts { "codex", "claude", "claude.a", "claude.b", "gemini" }));
    ModelKind::setClaudeAccounts({});
    EXPECT_EQ(texts(ModelKind::all()), (Texts { "codex", "claude", "gemini" }));
}

TEST_F(ModelKindTest, FromTextAcceptsOnlyTheExactTextOfAListedKind)
{
    ModelKind::setClaudeAccounts({ { "a", "Home", std::nullopt } });
    EXPECT_EQ(ModelKind::fromText("claude.a"), std::optional(ModelKind { "claude.a" }));
    EXPECT_EQ(ModelKind::fromText("codex"), std::optional(ModelKind::codex()));
    for (const char* text : { "Claude", "codex ", "claude.", "claude.b", "" })
        EXPECT_EQ(ModelKind::fromText(text), std::nullopt) << text;

    ModelKind::setClaudeAccounts({});
    EXPECT_EQ(ModelKind::fromText("claude.a"), std::nullopt);
    EXPECT_EQ(ModelKind::fromAccount({ "a", "Home", std::nullopt }).rawValue, "claude.a");
}

TEST_F(ModelKindTest, NamesFollowTheRegisteredAccount)
{
    const ModelKind account { "claude.x" };
    EXPECT_EQ(account.displayName(), "Claude \u00b7 Account");
    EXPECT_EQ(account.planName(), "Claude subscription");
    EXPECT_EQ(account.provider(), "claude");
    EXPECT_TRUE(account.isClaudeAccount());

    ModelKind::setClaudeAccounts({ { "x", "work LAPTOP", std::string("me@example.org") } });
    EXPECT_EQ(account.displayName(), "Claude \u00b7 Work Laptop");
    EXPECT_EQ(account.planName(), "me@example.org");

    ModelKind::setClaudeAccounts({ { "x", "work laptop", std::nullopt } });
    EXPECT_EQ(account.planName(), "Claude subscription");
}

TEST_F(ModelKindTest, FixedKindsHaveTheirOwnNames)
{
    struct Row {
        ModelKind kind;
        const char* display;
        const char* plan;
        const char* provider;
    };
    for (const auto& row : { Row { ModelKind::codex(), "Codex", "ChatGPT subscription", "codex" },
             Row { ModelKind::claude(), "Claude", "Claude subscription", "claude" },
             Row { ModelKind::gemini(), "Gemini", "Gemini Apps", "gemini" } }) {
        EXPECT_EQ(row.kind.displayName(), row.display);
        EXPECT_EQ(row.kind.planName(), row.plan);
        EXPECT_EQ(row.kind.provider(), row.provider);
        EXPECT_FALSE(row.kind.isClaudeAccount());
        EXPECT_FALSE(row.kind.claudeAccount());
    }
}

TEST_F(ModelKindTest, ProviderKindSetsApartTheTwoKindsWithALocalLog)
{
    ModelKind::setClaudeAccounts({ { "a", "Home", std::nullopt } });
    struct Row {
        ModelKind kind;
        int expected;
    };
    for (const auto& row : { Row { ModelKind::codex(), 0 }, Row { ModelKind::claude(), 1 },
             Row { ModelKind { "claude.a" }, 2 }, Row { ModelKind::gemini(), 2 } })
        EXPECT_EQ(row.kind.providerKind(), row.expected) << row.kind.rawValue;
}

} // namespace
