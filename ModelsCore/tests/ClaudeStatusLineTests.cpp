#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/MeterError.h"
#include "ModelsCore/ClaudeStatusLine.h"
#include "ModelsCore/tests/FakeTools.h"

using namespace tallyvane;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path& path)
{
    struct stat info { };
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

class StatusLineInstallTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        if (const char* old = std::getenv("CLAUDE_CONFIG_DIR"))
            m_savedConfig = old;
        ::unsetenv("CLAUDE_CONFIG_DIR");
        settings = root() / "home/.claude/settings.json";
    }
    void TearDown() override
    {
        if (m_savedConfig)
            ::setenv("CLAUDE_CONFIG_DIR", m_savedConfig->c_str(), 1);
        TemporaryHome::TearDown();
    }
    json settingsJson() const { return json::parse(fake_tools::readText(settings)); }
    fs::path status() const { return AppFiles::baseURL() / "models/claude-status"; }

    // Runs the settings' status-line command as Claude Code does, through a POSIX shell (dash),
    // with `input` on standard input; returns what it printed.
    std::string runCommand(const std::string& input) const
    {
        const auto in = root() / "input.json";
        const auto out = root() / "output.txt";
        fake_tools::writeText(in, input);
        const std::string command = settingsJson()["statusLine"]["command"];
        const std::string line = "/bin/dash -c " + ClaudeStatusLine::shellQuoted(command) + " < "
            + ClaudeStatusLine::shellQuoted(in.string()) + " > " + ClaudeStatusLine::shellQuoted(out.string());
        EXPECT_EQ(std::system(line.c_str()), 0) << line;
        return fake_tools::readText(out);
    }
    std::string refusal() const
    {
        try {
            ClaudeStatusLine::install();
        } catch (const MeterError& error) {
            return error.sentence();
        }
        return "(installed)";
    }

    fs::path settings;

private:
    std::optional<std::string> m_savedConfig;
};

} // namespace

TEST_F(StatusLineInstallTest, InstallWithoutSettingsWritesTheScriptAndOnlyTheEntry)
{
    EXPECT_FALSE(ClaudeStatusLine::isInstalled());
    ClaudeStatusLine::install();
    const auto script = status() / "statusline.sh";
    EXPECT_EQ(settingsJson(),
        json({ { "statusLine", { { "type", "command" }, { "command", "'" + script.string() + "'" } } } }));
    EXPECT_FALSE(fs::exists(settings.string() + ".tallyvane-backup"));
    EXPECT_EQ(modeOf(script), 0700u);
    const auto text = fake_tools::readText(script);
    EXPECT_TRUE(text.starts_with("#!/bin/sh\n"));
    EXPECT_NE(text.back(), '\n');
    EXPECT_TRUE(ClaudeStatusLine::isInstalled());

    EXPECT_EQ(runCommand("{\"rate_limits\":1}\n\n"), "");
    EXPECT_EQ(fake_tools::readText(status() / "latest.json"), "{\"rate_limits\":1}");
    EXPECT_EQ(modeOf(status() / "latest.json"), 0600u);
}

TEST_F(StatusLineInstallTest, InstallKeepsTheEarlierCommandAndRemovePutsItBack)
{
    fake_tools::writeText(
        settings, R"({"theme":"dark","statusLine":{"type":"command","command":"echo mine","padding":2}})");
    const auto original = fake_tools::readText(settings);
    ClaudeStatusLine::install();
    ClaudeStatusLine::install(); // a second install changes neither the backup nor the saved command
    EXPECT_EQ(fake_tools::readText(settings.string() + ".tallyvane-backup"), original);
    EXPECT_EQ(fake_tools::readText(status() / "previous-command"), "echo mine");
    EXPECT_EQ(modeOf(status() / "previous-command"), 0600u);
    auto installed = settingsJson();
    EXPECT_EQ(installed["theme"], "dark");
    EXPECT_EQ(installed["statusLine"]["padding"], 2);
    EXPECT_EQ(runCommand("{}"), "mine\n") << "the earlier status line still prints";

    ClaudeStatusLine::remove();
    EXPECT_EQ(
        settingsJson()["statusLine"], json({ { "type", "command" }, { "command", "echo mine" }, { "padding", 2 } }));
    EXPECT_FALSE(fs::exists(status() / "previous-command"));
    EXPECT_FALSE(ClaudeStatusLine::isInstalled());

    // Without an earlier command the whole entry goes; removing again changes nothing.
    ClaudeStatusLine::install();
    fs::remove(status() / "previous-command");
    ClaudeStatusLine::remove();
    EXPECT_EQ(settingsJson(), json({ { "theme", "dark" } }));
    const auto removed = fake_tools::readText(settings);
    ClaudeStatusLine::remove();
    EXPECT_EQ(fake_tools::readText(settings), removed);
}

TEST_F(StatusLineInstallTest, APathWithAQuoteIsQuotedForTheShell)
{
    const auto data = root() / "it's data";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ClaudeStatusLine::install();
    EXPECT_TRUE(ClaudeStatusLine::isInstalled());
    const std::string command = settingsJson()["statusLine"]["command"];
    EXPECT_NE(command.find("'\\''"), std::string::npos) << command;
    runCommand("{\"a\":1}");
    EXPECT_EQ(fake_tools::readText(data / "Skyloam/models/claude-status/latest.json"), "{\"a\":1}");
}

TEST_F(StatusLineInstallTest, SettingsThatAreNotAnObjectAreRefusedAndKept)
{
    for (const std::string text : { "[1, 2]", "not json", "\"text\"" }) {
        fake_tools::writeText(settings, text);
        EXPECT_EQ(refusal(), "Claude Code's settings file is not a JSON object.") << text;
        EXPECT_EQ(fake_tools::readText(settings), text);
        EXPECT_FALSE(ClaudeStatusLine::isInstalled());
        EXPECT_NO_THROW(ClaudeStatusLine::remove());
        EXPECT_EQ(fake_tools::readText(settings), text);
    }
    EXPECT_FALSE(fs::exists(settings.string() + ".tallyvane-backup"));
}

TEST_F(StatusLineInstallTest, ASymlinkedSettingsFileStaysALinkAndKeepsItsMode)
{
    const auto target = root() / "dotfiles/claude-settings.json";
    fake_tools::writeText(target, R"({"model":"x"})");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_directories(settings.parent_path());
    fs::create_symlink("../../dotfiles/claude-settings.json", settings);

    ClaudeStatusLine::install();
    EXPECT_TRUE(fs::is_symlink(settings));
    EXPECT_EQ(json::parse(fake_tools::readText(target))["model"], "x");
    EXPECT_TRUE(json::parse(fake_tools::readText(target)).contains("statusLine"));
    EXPECT_EQ(modeOf(target), 0640u);
    ClaudeStatusLine::remove();
    EXPECT_TRUE(fs::is_symlink(settings));
    EXPECT_EQ(json::parse(fake_tools::readText(target)), json({ { "model", "x" } }));
}

TEST_F(StatusLineInstallTest, TheConfigurationFolderVariableIsFollowed)
{
    const auto folder = root() / "elsewhere";
    ::setenv("CLAUDE_CONFIG_DIR", folder.c_str(), 1);
    EXPECT_EQ(ClaudeStatusLine::settingsFile(), folder / "settings.json");
    ClaudeStatusLine::install();
    EXPECT_TRUE(fs::exists(folder / "settings.json"));
    EXPECT_FALSE(fs::exists(settings));
    ::setenv("CLAUDE_CONFIG_DIR", "", 1);
    EXPECT_EQ(ClaudeStatusLine::settingsFile(), settings) << "an empty value counts as unset";
}
