/*
 * Checks which Claude account folders are discovered in a home folder and how they are labelled.
 * Two sources are merged: sibling folders named .claude- plus a label, which need a sign-in
 * address, and the profile list, whose folders do not. The default .claude folder is left out, and
 * a folder named by both sources gives one account. The fixture builds a temporary home in SetUp,
 * the tests fill it through signedIn() and profiles(), and labels() runs the discovery.
 */
#include <gtest/gtest.h>

#include "ModelsCore/ClaudeAccounts.h"
#include "ModelsCore/tests/FakeTools.h"

using namespace tallyvane;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

class ClaudeAccountsTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        home = root() / "home";
        fs::create_directories(home / ".claude");
    }
    void signedIn(const std::string& folder, const std::string& address)
    {
        fake_tools::writeText(home / folder / ".claude.json",
            json { { "oauthAccount", { { "emailAddress", address } } }, { "projects", json::object() } }.dump());
    }
    void profiles(const json& list)
    {
        fake_tools::writeText(home / ".config/claude-multiprofile/profiles.json", json { { "profiles", list } }.dump());
    }
    std::vector<std::string> labels()
    {
        std::vector<std::string> result;
        for (const auto& account : ClaudeAccounts::discover(home))
            result.push_back(account.label + "|" + account.email.value_or("-"));
        return result;
    }
    fs::path home;
};

} // namespace

TEST_F(ClaudeAccountsTest, TheDefaultFolderAloneGivesNothing)
{
    signedIn(".claude", "me@example.com");
    EXPECT_TRUE(labels().empty());
    // Both spellings, with a tilde and a trailing slash or with "./", resolve to the default
    // folder, so being listed as a profile does not bring it in.
    profiles({ { { "name", "Default" }, { "code", { { "configDir", "~/.claude/" } } } },
        { { "name", "Dotted" }, { "code", { { "configDir", (home / "./.claude").string() } } } } });
    EXPECT_TRUE(labels().empty());
}

TEST_F(ClaudeAccountsTest, SiblingsNeedASignInProfilesDoNot)
{
    signedIn(".claude-work", "work@example.com");
    // An empty folder, a sign-in without address, a plain file and a capital C are no siblings,
    // while nothing after the hyphen is a valid, empty label.
    fs::create_directories(home / ".claude-empty");
    fake_tools::writeText(home / ".claude-noaddress/.claude.json", R"({"oauthAccount":{}})");
    fake_tools::writeText(home / ".claude-file", "x");
    signedIn(".Claude-capital", "c@example.com");
    signedIn(".claude-", "blank@example.com");
    fs::create_directories(home / "profiles/private");
    // The first folder exists and is reported although nobody signed in there, the second does not
    // exist, and the third entry has no name.
    profiles({ { { "name", "Private" }, { "code", { { "configDir", "~/profiles/private" } } } },
        { { "name", "Gone" }, { "code", { { "configDir", "~/profiles/missing" } } } },
        { { "name", "" }, { "code", { { "configDir", "~/profiles/private" } } } } });
    EXPECT_EQ(labels(), (std::vector<std::string> { "|blank@example.com", "Private|-", "work|work@example.com" }));
}

TEST_F(ClaudeAccountsTest, AProfileNamingASiblingKeepsTheProfileLabel)
{
    signedIn(".claude-work", "work@example.com");
    // Both entries name the sibling's folder. The first one's label wins over the later entry and
    // over "work" from the folder name, and the address comes from the folder's own file.
    profiles({ { { "name", "Work" }, { "code", { { "configDir", (home / ".claude-work/").string() } } } },
        { { "name", "Later" }, { "code", { { "configDir", "~/.claude-work" } } } } });
    const auto accounts = ClaudeAccounts::discover(home);
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].label, "Work");
    EXPECT_EQ(accounts[0].email, "work@example.com");
    EXPECT_EQ(accounts[0].folder, home / ".claude-work");
    EXPECT_EQ(accounts[0].id, ClaudeAccounts::identifier(home / ".claude-work"));
}

// As a file browser lists them: an accented letter among its plain ones, not after "Z".
TEST_F(ClaudeAccountsTest, LabelsSortInTheLocalesOrderWithDigitsByValueAndCaseIgnored)
{
    for (const auto* label : { "Zed", "\u00c9va", "Account 10", "account 2", "Account 1" })
        signedIn(std::string(".claude-") + label, "x@example.com");
    EXPECT_EQ(labels(),
        (std::vector<std::string> { "Account 1|x@example.com", "account 2|x@example.com", "Account 10|x@example.com",
            "\u00c9va|x@example.com", "Zed|x@example.com" }));
}

TEST_F(ClaudeAccountsTest, AnUnreadableProfileListAddsNothing)
{
    // The folder exists, so the last text's second entry would be valid alone; the number before
    // it makes the whole list unusable.
    fs::create_directories(home / "p");
    for (const auto* text :
        { "not json", "[]", R"({"profiles":{}})", R"({"profiles":[1,{"name":"P","code":{"configDir":"~/p"}}]})" }) {
        fake_tools::writeText(home / ".config/claude-multiprofile/profiles.json", text);
        EXPECT_TRUE(labels().empty()) << text;
    }
}

TEST(ClaudeAccountIdentifier, IsEightHexDigitsOfTheStandardizedPath)
{
    const auto id = ClaudeAccounts::identifier("/home/someone/.claude-work");
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The path is normalized before hashing, so different spellings of one folder share an id.
    EXPECT_EQ(ClaudeAccounts::identifier("/home/someone/./.claude-work/"), id);
    EXPECT_EQ(ClaudeAccounts::identifier("/home//someone/x/../.claude-work"), id);
    EXPECT_NE(ClaudeAccounts::identifier("/home/someone/.claude-other"), id);
    // The first four bytes of SHA-256("/a"), computed elsewhere (sha256sum).
    EXPECT_EQ(ClaudeAccounts::identifier("/a"), "6a50dc85");
}
