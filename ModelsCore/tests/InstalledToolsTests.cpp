/*
 * Checks where InstalledTools looks for a command-line tool, which of those places it settles on,
 * and the number-aware text order in NaturalOrder. The fixture gives each test a home folder under
 * a temporary root and puts PATH back afterwards, so tests can plant scripts and redirect the
 * search. The tests take candidates as the ordered list of places and locate as the choice of the
 * first usable one.
 */
#include <gtest/gtest.h>

#include "ModelsCore/InstalledTools.h"
#include "ModelsCore/NaturalOrder.h"
#include "ModelsCore/tests/FakeTools.h"

using namespace tallyvane;
namespace fs = std::filesystem;
using InstalledTools::Tool;

namespace {

class InstalledToolsTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        // The base class goes first because root() is used on the next line.
        TemporaryHome::SetUp();
        home = root() / "home";
        savedPath = std::getenv("PATH");
    }
    void TearDown() override
    {
        ::setenv("PATH", savedPath.c_str(), 1);
        TemporaryHome::TearDown();
    }
    // Writes the script before setting its permissions, since they can only be set on a file that
    // exists. The path is returned so that a test can compare it with what locate finds.
    fs::path tool(const fs::path& path, fs::perms permissions = fs::perms::owner_all)
    {
        fake_tools::writeText(path, "#!/bin/sh\n");
        fs::permissions(path, permissions);
        return path;
    }
    fs::path home;
    std::string savedPath;
};

} // namespace

TEST_F(InstalledToolsTest, CandidatesComeInOrderOfPreference)
{
    for (const auto* version : { "v20.9.0", "v20.10.1", "v18.0.0" })
        fs::create_directories(home / ".nvm/versions/node" / version / "bin");
    // Node versions are listed newest first by number: v20.10.1 precedes v20.9.0, which plain text
    // order would reverse. The relative PATH entry is left out, and PATH folders come last. Listed
    // paths need not exist.
    const auto claude = InstalledTools::candidates(Tool::claude, home, "/opt/tools:relative:/usr/bin");
    const std::vector<fs::path> expected { home / ".local/bin/claude", "/usr/local/bin/claude",
        home / ".npm-global/bin/claude", home / ".bun/bin/claude", home / ".claude/local/claude",
        home / ".nvm/versions/node/v20.10.1/bin/claude", home / ".nvm/versions/node/v20.9.0/bin/claude",
        home / ".nvm/versions/node/v18.0.0/bin/claude", "/opt/tools/claude", "/usr/bin/claude" };
    EXPECT_EQ(claude, expected);
    const auto codex = InstalledTools::candidates(Tool::codex, home, "");
    EXPECT_EQ(std::count(codex.begin(), codex.end(), home / ".claude/local/claude"), 0);
    EXPECT_EQ(codex.front(), home / ".local/bin/codex");
}

TEST_F(InstalledToolsTest, LocateTakesTheFirstExecutableFile)
{
    ::setenv("PATH", (root() / "path-bin").c_str(), 1);
    EXPECT_FALSE(InstalledTools::locate(Tool::claude, home));
    const auto fromPath = tool(root() / "path-bin/claude");
    EXPECT_EQ(InstalledTools::locate(Tool::claude, home), fromPath);
    // This place ranks before PATH, but the file lacks the execute bit and is passed over.
    tool(home / ".npm-global/bin/claude", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(home / ".local/bin/claude"); // a folder is no tool
    EXPECT_EQ(InstalledTools::locate(Tool::claude, home), fromPath);
    const auto preferred = tool(home / ".bun/bin/claude");
    EXPECT_EQ(InstalledTools::locate(Tool::claude, home), preferred);
    EXPECT_FALSE(InstalledTools::locate(Tool::codex, home));
}

TEST(NaturalOrder, DigitRunsCompareByValue)
{
    EXPECT_TRUE(NaturalOrder::less("2.0.9", "2.0.10"));
    EXPECT_FALSE(NaturalOrder::less("2.0.10", "2.0.9"));
    EXPECT_TRUE(NaturalOrder::less("1.9", "2.0.9"));
    // Leading zeros do not count: 010 is ten, so it follows 2.
    EXPECT_TRUE(NaturalOrder::less("a2", "a010"));
    // With false the capital B sorts before a, as in byte order; with true case is ignored and b
    // follows a.
    EXPECT_TRUE(NaturalOrder::less("B", "a", false));
    EXPECT_FALSE(NaturalOrder::less("B", "a", true));
    // Equal texts must not be less than each other, or the order could not be used for sorting.
    EXPECT_FALSE(NaturalOrder::less("same", "same"));
}
