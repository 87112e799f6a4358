#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/ProcessRunner.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Linux/AutostartEntry.h"

using namespace tallyvane;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class AutostartEntryTest : public ::testing::Test {
protected:
    void SetUp() override { m_root = makeTemporaryFolder("tallyvane-autostart-"); }
    void TearDown() override { fs::remove_all(m_root); }
    fs::path file() const { return m_root / "config" / "autostart" / "tallyvane.desktop"; }
    void write(const std::string& text) const
    {
        fs::create_directories(file().parent_path());
        std::ofstream(file()) << text;
    }
    fs::path m_root;
};

TEST_F(AutostartEntryTest, ExecArgumentsAreQuotedAsTheDesktopEntryFormatAsks)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    const std::vector<Case> cases {
        { "/usr/bin/tallyvane", R"("/usr/bin/tallyvane")" },
        { "/opt/My Apps/tallyvane", R"("/opt/My Apps/tallyvane")" },
        { R"(/opt/"q"/t)", R"("/opt/\\"q\\"/t")" },
        { "/opt/$HOME/`id`", R"("/opt/\\$HOME/\\`id\\`")" },
        { R"(/opt/back\slash)", R"("/opt/back\\\\slash")" },
        { "/opt/100%/t", R"("/opt/100%%/t")" },
        { "/opt/Ünïcode/t", R"("/opt/Ünïcode/t")" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutostartEntry::quotedArgument(c.path), c.expected) << c.path;
    for (const char* bad : { "/opt/line\nbreak", "/opt/tab\t", "/opt/\xff" })
        EXPECT_THROW(AutostartEntry::quotedArgument(bad), std::invalid_argument);
}

TEST_F(AutostartEntryTest, EnabledMeansTheFileIsThereAndNotHidden)
{
    const AutostartEntry entry(file(), "/usr/bin/tallyvane");
    EXPECT_FALSE(entry.enabled());
    struct Case {
        const char* text;
        bool enabled;
    };
    const std::vector<Case> cases {
        { "[Desktop Entry]\nType=Application\nExec=x\n", true },
        { "[Desktop Entry]\nHidden=true\n", false },
        { "[Desktop Entry]\nHidden = true \n", false },
        { "[Desktop Entry]\nHidden=false\n", true },
        { "[Desktop Entry]\nX-Hidden=true\n", true },
        { "[Desktop Action quit]\nHidden=true\n", true },
    };
    for (const auto& c : cases) {
        write(c.text);
        EXPECT_EQ(entry.enabled(), c.enabled) << c.text;
    }
    fs::remove(file());
    fs::create_directories(file());
    EXPECT_FALSE(entry.enabled()) << "a folder in its place is no entry";
}

// A package's entry in a system folder starts the program until the user's own entry says
// otherwise; removing the user's entry leaves it standing, and mending never copies it.
TEST_F(AutostartEntryTest, ASystemEntryStandsWhereTheUserHasNone)
{
    const fs::path first = m_root / "xdg-a" / "autostart" / "tallyvane.desktop";
    const fs::path second = m_root / "xdg-b" / "autostart" / "tallyvane.desktop";
    const AutostartEntry entry(file(), "/usr/bin/tallyvane", { first, second });
    fs::create_directories(second.parent_path());
    std::ofstream(second) << "[Desktop Entry]\nType=Application\nExec=/usr/bin/tallyvane\n";
    EXPECT_TRUE(entry.enabled());
    EXPECT_FALSE(entry.mend());
    EXPECT_FALSE(fs::exists(file()));

    fs::create_directories(first.parent_path());
    std::ofstream(first) << "[Desktop Entry]\nHidden=true\n";
    EXPECT_FALSE(entry.enabled()) << "the first system folder takes precedence";

    write("[Desktop Entry]\nType=Application\nExec=/usr/bin/tallyvane\n");
    EXPECT_TRUE(entry.enabled()) << "the user's entry stands over every system one";
    write("[Desktop Entry]\nHidden=true\n");
    EXPECT_FALSE(entry.enabled());
    entry.disable();
    EXPECT_FALSE(entry.enabled());
    fs::remove(first);
    EXPECT_TRUE(entry.enabled()) << "without the user's entry the system one starts the program";
}

TEST_F(AutostartEntryTest, AWrittenEntryValidatesAndStartsAnExecutableWhosePathNeedsQuoting)
{
    // A script in a folder whose name needs every kind of quoting; it leaves a mark when started.
    // (No "%": GLib's launcher looks for the program before it undoes the doubled "%%".)
    const fs::path folder = m_root / R"(odd $name "q" `b` back\slash folder)";
    fs::create_directories(folder);
    const fs::path mark = m_root / "started";
    const fs::path tool = folder / "tool";
    std::ofstream(tool) << "#!/bin/sh\ntouch '" << mark.string() << "'\n";
    ::chmod(tool.c_str(), 0700);

    const AutostartEntry entry(file(), tool);
    entry.enable();
    EXPECT_TRUE(entry.enabled());
    struct stat info { };
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    if (fs::exists("/usr/bin/desktop-file-validate")) {
        const auto validation = ProcessRunner::runToEnd(
            "/usr/bin/desktop-file-validate", { file().string() }, std::nullopt, std::nullopt, 30, 64 * 1024);
        EXPECT_EQ(validation.status, 0) << validation.output;
        EXPECT_EQ(validation.output, "");
    } else {
        ADD_FAILURE() << "desktop-file-validate is not installed (scripts/install-deps.sh installs it)";
    }
    // The desktop's own launcher reads the Exec line back to the very path.
    if (fs::exists("/usr/bin/gio")) {
        const auto launch = ProcessRunner::runToEnd(
            "/usr/bin/gio", { "launch", file().string() }, std::nullopt, std::nullopt, 30, 64 * 1024);
        EXPECT_EQ(launch.status, 0) << launch.output;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!fs::exists(mark) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(fs::exists(mark)) << "the launcher did not start the executable";
    }

    entry.disable();
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_FALSE(entry.enabled());
    EXPECT_NO_THROW(entry.disable()); // nothing there is fine
}

// A running program whose file was replaced in place: the kernel's link then reads "… (deleted)",
// which no launcher can start. The entry names the path the program was started from.
TEST_F(AutostartEntryTest, AReplacedExecutableIsNamedByThePathItWasStartedFrom)
{
    const fs::path bin = m_root / "bin";
    fs::create_directories(bin);
    const fs::path program = bin / "sleeper";
    fs::copy_file("/bin/sleep", program);
    std::string path = program.string();
    std::string seconds = "30";
    char* arguments[] = { path.data(), seconds.data(), nullptr };
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, path.c_str(), nullptr, nullptr, arguments, environ), 0);
    // Replaced as an installer does: a new file renamed over the old one.
    fs::copy_file("/bin/sleep", bin / "sleeper.new");
    fs::rename(bin / "sleeper.new", program);
    const auto link = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe").string();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_EQ(link, program.string() + " (deleted)");

    struct Case {
        std::string procExe;
        std::string argument0;
        std::string path;
        fs::path expected;
    };
    const fs::path other = m_root / "other";
    fs::create_directories(other);
    fs::copy_file("/bin/sleep", other / "tallyvane");
    const std::vector<Case> cases {
        { program.string(), "ignored", "", program }, // as it is when the file is there
        { link, "ignored", "", program }, // the mark taken off a path that holds a program again
        // Removed for good: the first argument, relative to the working folder or found on PATH.
        { (m_root / "gone").string() + " (deleted)", "./other/tallyvane", "", other / "tallyvane" },
        { (m_root / "gone").string() + " (deleted)", "tallyvane", "/nowhere:" + other.string(), other / "tallyvane" },
        // Nothing found: the path without the mark still says which program it was.
        { (m_root / "gone").string() + " (deleted)", "missing", "/nowhere", m_root / "gone" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutostartEntry::resolveExecutable(c.procExe, c.argument0, c.path, m_root), c.expected)
            << c.procExe << " / " << c.argument0;
    // The running test itself: the own executable is a file that is there.
    EXPECT_TRUE(fs::is_regular_file(AutostartEntry::ownExecutable()));
}

TEST_F(AutostartEntryTest, AnEnabledEntryIsMendedOnlyWhenItsProgramIsGone)
{
    const AutostartEntry entry(file(), "/usr/bin/tallyvane");
    EXPECT_FALSE(entry.mend()) << "no entry: none is made";

    // Another copy that is still there, in a folder whose name needs quoting.
    const fs::path folder = m_root / R"(build $dir "q" back\slash 100%)";
    fs::create_directories(folder);
    const fs::path copy = folder / "tallyvane";
    fs::copy_file("/bin/true", copy);
    const auto header = std::string("[Desktop Entry]\nType=Application\nName=Tallyvane\nExec=");
    const struct {
        std::string exec;
        bool mended;
    } cases[] = {
        { "\"/home/u/build/tallyvane (deleted)\"", true },
        { (m_root / "removed" / "tallyvane").string() + " --hidden", true }, { "tallyvane-not-on-any-path", true },
        { "", true }, { AutostartEntry::quotedArgument(copy.string()), false },
        { (m_root / "plain").string() + " --flag", false }, { "sh -c true", false }, // found on PATH
    };
    fs::copy_file("/bin/true", m_root / "plain");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        write(header + c.exec + "\n");
        EXPECT_EQ(entry.mend(), c.mended);
        EXPECT_EQ(AppFiles::readBytes(file(), 4096), c.mended ? entry.contents() : header + c.exec + "\n");
    }
    EXPECT_FALSE(entry.mend()) << "already this program's";

    // Switched off on the desktop: left alone.
    const std::string hidden = "[Desktop Entry]\nType=Application\nExec=/opt/old/tallyvane\nHidden=true\n";
    write(hidden);
    EXPECT_FALSE(entry.mend());
    EXPECT_EQ(AppFiles::readBytes(file(), 4096), hidden);
}

TEST_F(AutostartEntryTest, TheStandardFileFollowsTheConfigFolder)
{
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/somewhere", 1);
    EXPECT_EQ(AutostartEntry::standardFile(), fs::path("/tmp/somewhere/autostart/tallyvane.desktop"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored
    const char* home = std::getenv("HOME");
    EXPECT_EQ(AutostartEntry::standardFile(), fs::path(home ? home : "/") / ".config/autostart/tallyvane.desktop");
    if (saved)
        ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(AutostartEntryTest, TheSystemFilesFollowTheConfigFolders)
{
    const char* saved = std::getenv("XDG_CONFIG_DIRS");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_CONFIG_DIRS", "/opt/xdg:relative::/etc/xdg", 1);
    EXPECT_EQ(AutostartEntry::systemFiles(),
        (std::vector<fs::path> { "/opt/xdg/autostart/tallyvane.desktop", "/etc/xdg/autostart/tallyvane.desktop" }));
    ::unsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(AutostartEntry::systemFiles(), std::vector<fs::path> { "/etc/xdg/autostart/tallyvane.desktop" });
    if (saved)
        ::setenv("XDG_CONFIG_DIRS", keep.c_str(), 1);
}

} // namespace
