/*
 * Checks how a process is identified, named and assigned to the group it is shown under. Labels
 * and names are worked out from the executable path and the command line; the group comes from the
 * cgroup's unit, the sandbox id and the chain of parents. Most cases are tables with a reason in
 * each row. The group tests share the made-up session built by desktop(), in which a parent is
 * found by its pid, and they ask the same questions of a map of readings, a map of pointers and
 * the per-pass cache, which must all agree.
 */
#include <gtest/gtest.h>

#include "MeterCore/ProcessAttribution.h"
#include "MeterCore/tests/ProcessReadingFixtures.h"

#include <algorithm>
#include <limits>
#include <set>

using namespace tallyvane;
using namespace tallyvane::fixtures;
namespace PA = tallyvane::ProcessAttribution;

// The identity joins the pid with the start's whole second, cut and not rounded: .9 stays at 123.
// The start tells apart two processes that were given the same pid one after the other.
TEST(ProcessReading, IdentityAndReadability)
{
    auto reading = process(4242, 1, "/usr/bin/true");
    reading.start = dateFromUnixSeconds(1'700'000'123.9);
    EXPECT_EQ(reading.identity(), "4242:1700000123");
    EXPECT_TRUE(reading.isReadable());

    // Readable means having a memory figure or a percent. The CPU counter alone does not count,
    // while a percent of 0 does, since what matters is that a value is present and not how large
    // it is.
    reading.resident.reset();
    reading.cpuNanos = 5;
    EXPECT_FALSE(reading.isReadable());
    reading.footprint = 1;
    EXPECT_TRUE(reading.isReadable());
    reading.footprint.reset();
    reading.cpuPercent = 0;
    EXPECT_TRUE(reading.isReadable());
}

// The key is the identity as numbers: equal exactly when the texts are, and equal keys hash alike.
TEST(ProcessReading, KeyAgreesWithIdentity)
{
    struct Case {
        std::int32_t pid;
        double start;
        std::int32_t otherPid;
        double otherStart;
        bool same;
        const char* what;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Starts 0.8 s apart match within one second, and starts 0.1 s apart differ across its edge.
    // Cutting toward zero puts both -0.5 and 0.5 at 0, where rounding down would part them, and
    // -1.5 at -1. Values that no integer can hold are turned into 0 first, because converting them
    // directly is undefined in C++.
    const Case cases[] = {
        { 4242, 1'700'000'123.1, 4242, 1'700'000'123.9, true, "one whole second" },
        { 4242, 1'700'000'123.9, 4242, 1'700'000'124.0, false, "the next second: a later process at the pid" },
        { 4242, 1'700'000'123.0, 4243, 1'700'000'123.0, false, "another pid" },
        { 7, -0.5, 7, 0.5, true, "cut toward zero on both sides of 1970" },
        { 7, -1.5, 7, 0, false, "a whole second before 1970" },
        { 7, nan, 7, 0.2, true, "a start that is not a number reads as 0" },
        { 1, 1e300, 1, 0, true, "a start beyond any integer reads as 0" },
    };
    for (const auto& c : cases) {
        auto one = process(c.pid, 1, "/usr/bin/true");
        auto other = process(c.otherPid, 1, "/usr/bin/true");
        one.start = dateFromUnixSeconds(c.start);
        other.start = dateFromUnixSeconds(c.otherStart);
        EXPECT_EQ(one.identity() == other.identity(), c.same) << c.what;
        EXPECT_EQ(one.key() == other.key(), c.same) << c.what;
        // Hashes are compared only for equal keys; different keys may share a hash without harm.
        if (c.same) {
            EXPECT_EQ(std::hash<ProcessKey> {}(one.key()), std::hash<ProcessKey> {}(other.key())) << c.what;
        }
    }
}

// For a program that runs others, the label names what is run: the package, module or script found
// in the arguments. Otherwise it is the executable's own name.
TEST(ProcessAttribution, CommandLabel)
{
    struct Case {
        std::string name;
        std::optional<std::string> path;
        std::vector<std::string> arguments;
        std::string expected;
    };
    const Case cases[] = {
        // An unscoped package comes before the script file name.
        { "node", "/usr/bin/node", { "node", "/usr/local/lib/node_modules/sometool/bin/cli.js" }, "sometool" },
        { "python3", "/usr/bin/python3", { "python3", "-m", "pip", "install", "x" }, "pip" },
        { "npx", "/usr/bin/npx", { "npx", "-y", "sometool" }, "npx" },
        // The path's last component decides, whatever the name.
        { "weird", "/opt/tools/bin/node", { "node", "/srv/server.js" }, "server.js" },
        { "Python3.12", std::nullopt, { "python3.12", "/home/u/app/main.py", "--debug" }, "main.py" },
        { "git", "/usr/bin/git", { "git", "commit", "x.js" }, "git" },
        { "node", "/usr/bin/node", { "node", "/home/u/.claude/plugins/cache/market/helper/1.0/server.js" }, "helper" },
        { "node", "/usr/bin/node", { "node", "/p/node_modules/.bin/tsc", "--watch" }, "tsc" },
        { "node", "/usr/bin/node", { "node", "/p/node_modules/@scope/pkg/dist/index.js" }, "@scope/pkg" },
        { "node", "/usr/bin/node", { "node", "/usr/local/bin/npm", "exec", "tool@1.2.3", "--", "x" }, "tool" },
        { "deno", "/usr/bin/deno", { "deno", "run", "main.ts" }, "main.ts" },
        { "bun", "/usr/bin/bun", { "bun", "server.mjs" }, "server.mjs" },
        { "uvx", "/usr/bin/uvx", { "uvx", "--from", "x", "-m", "my_server.main" }, "my_server.main" },
        { "Node", "/usr/bin/Node", { "Node", "--version" }, "Node" },
        { "node", "/usr/bin/node", { "node" }, "node" },
        { "node", "/usr/bin/node", {}, "node" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PA::commandLabel(c.name, c.path, c.arguments), c.expected) << c.arguments.size() << " " << c.name;
}

TEST(ProcessAttribution, CommandLabelOfAHugeCommandLine)
{
    // A script behind kilobytes of flags is still found: the arguments are searched whole.
    const std::string blob(100'000, 'a');
    // The script is tried both before and after the 100,000-letter argument, so a search that
    // stops after a fixed length would fail the second check.
    EXPECT_EQ(PA::commandLabel("node", "/usr/bin/node", { "node", "/srv/app/server.js", blob }), "server.js");
    EXPECT_EQ(PA::commandLabel("node", "/usr/bin/node", { "node", blob, "/srv/app/server.js" }), "server.js");
    // The same with many short arguments: the script is the last of 402, after python3 and 400
    // flags.
    std::vector<std::string> flagged { "python3" };
    for (int i = 0; i < 400; ++i)
        flagged.push_back("--flag-" + std::to_string(i));
    flagged.push_back("/opt/tools/report_builder.py");
    EXPECT_EQ(PA::commandLabel("python3", "/usr/bin/python3", flagged), "report_builder.py");
    // Word boundaries still hold at any distance: "tool.jsx" is not read as "tool.js".
    EXPECT_EQ(PA::commandLabel("node", "/usr/bin/node", { "node", blob, "tool.jsx" }), "node");
}

// Only an absolute path counts as a script, since a relative one such as script.py cannot be
// placed without the process's working directory.
TEST(ProcessAttribution, ScriptPath)
{
    // After -c the whole command is a single argument, so its first word is taken:
    // "/home/u/bin/backup.sh >/dev/null 2>&1" gives the path without the redirections. "cd /home/u
    // && ./backup.sh" starts with a command and gives nothing. Flags before a script are skipped,
    // but -m names a module and ends the search.
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> expected;
    } cases[] = {
        { { "/bin/bash", "/home/u/bin/backup.sh", "--full" }, "/home/u/bin/backup.sh" },
        { { "bash", "-e", "-x", "/home/u/bin/backup.sh" }, "/home/u/bin/backup.sh" },
        { { "/bin/sh", "-c", "/home/u/bin/backup.sh >/dev/null 2>&1" }, "/home/u/bin/backup.sh" },
        { { "/bin/sh", "-c", "cd /home/u && ./backup.sh" }, std::nullopt },
        { { "python3", "-m", "pip", "install" }, std::nullopt },
        { { "python3", "script.py" }, std::nullopt },
        { { "sh", "-c" }, std::nullopt },
        { { "bash" }, std::nullopt },
        { {}, std::nullopt },
    };
    // Guards the failure message, as some rows have fewer than two arguments.
    for (const auto& c : cases)
        EXPECT_EQ(PA::scriptPath(c.arguments), c.expected) << (c.arguments.size() > 1 ? c.arguments[1] : "");
    // A version after the interpreter's name does not hide it.
    EXPECT_TRUE(PA::runsScripts("bash"));
    EXPECT_TRUE(PA::runsScripts("python3.11"));
    EXPECT_FALSE(PA::runsScripts("rsync"));
}

// The last component of the path, with a trailing slash ignored; the given name serves only where
// there is no path.
TEST(ProcessAttribution, ExecutableName)
{
    EXPECT_EQ(PA::executableName("n", "/usr/bin/node"), "node");
    EXPECT_EQ(PA::executableName("n", "/opt/app/"), "app");
    EXPECT_EQ(PA::executableName("n", "node"), "node");
    EXPECT_EQ(PA::executableName("n", std::nullopt), "n");
}

// The kernel keeps 15 bytes of a name, and a program may rename itself there: the executable, or
// for a process whose executable may not be read its command line, gives the whole name.
TEST(ProcessAttribution, WholeName)
{
    using Arguments = std::vector<std::string>;
    // With a path, its last component wins even over an unrelated kernel name, as firefox does
    // over "Isolated Web Co". Without one the first argument is used, but it may be a title the
    // program wrote: "sshd: alice [priv]" is cut at the colon. Spaces must not cut it, or "/opt/My
    // Apps/my prog" would lose its end, and the dash in front of a login shell is dropped. Where
    // nothing usable remains, the kernel's name stands.
    const struct {
        const char* kernel;
        std::optional<std::string> path;
        Arguments arguments;
        const char* expected;
    } cases[] = {
        { "gnome-terminal-", "/usr/libexec/gnome-terminal-server", {}, "gnome-terminal-server" },
        { "Isolated Web Co", "/usr/lib/firefox/firefox", { "/usr/lib/firefox/firefox", "-contentproc" }, "firefox" },
        { "gnome-terminal-", std::nullopt, Arguments { "/usr/libexec/gnome-terminal-server" },
            "gnome-terminal-server" },
        { "Isolated Web Co", std::nullopt, Arguments { "/usr/lib/firefox/firefox", "-contentproc" }, "firefox" },
        { "sshd", std::nullopt, Arguments { "sshd: alice [priv]" }, "sshd" }, // a title written over the arguments
        { "nginx", std::nullopt, Arguments { "nginx: worker process" }, "nginx" },
        { "my prog", std::nullopt, Arguments { "/opt/My Apps/my prog", "--flag" }, "my prog" }, // spaces of a path
        { "bash", std::nullopt, Arguments { "-bash" }, "bash" }, // a login shell
        { "kworker/0:1", std::nullopt, Arguments {}, "kworker/0:1" }, // a kernel thread has no command line
        { "zombie", std::nullopt, Arguments { "" }, "zombie" },
        { "odd", std::nullopt, Arguments { "/" }, "odd" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PA::wholeName(c.kernel, c.path, c.arguments), c.expected) << c.kernel;
}

// Desktops name units in the form app, launcher, application id, then a number or a random part,
// and the id has to be found between them although the launcher may be missing.
TEST(ProcessAttribution, ApplicationIdOfUnit)
{
    struct Case {
        const char* unit;
        std::optional<std::string> expected;
    };
    // "app-gnome-org.gnome.Terminal-1234.scope" loses the prefix, the launcher and the number.
    // systemd writes a dash inside a name as \x2d, so "my\x2dtool" becomes "my-tool" only after
    // the split at the real dashes; raw strings keep C++ from reading that escape itself. A snap
    // is named by the word after "snap.", so "snap.lxd.daemon.service" is lxd. Units of another
    // kind, such as a mount, name no application, even with the prefix.
    const Case cases[] = {
        { "app-gnome-org.gnome.Terminal-1234.scope", "org.gnome.Terminal" },
        { "app-org.gnome.Evince-12345.scope", "org.gnome.Evince" },
        { "app-gnome-org.gnome.Evince@12345.service", "org.gnome.Evince" },
        { "app-KDE-org.kde.okular@autostart.service", "org.kde.okular" },
        { "app-org.kde.amarok.service", "org.kde.amarok" },
        { "app-code-7f3a9c.service", "code" },
        { "app-flatpak-org.mozilla.firefox-5678.scope", "org.mozilla.firefox" },
        { "app-org.gnome.Terminal.slice", "org.gnome.Terminal" },
        { R"(app-dbus\x2d:1.17\x2dorg.gnome.Nautilus.slice)", "org.gnome.Nautilus" },
        { R"(app-gnome-my\x2dtool-99.scope)", "my-tool" },
        { "snap.firefox.firefox-4b1c2d.scope", "firefox" },
        { "snap.lxd.daemon.service", "lxd" },
        { "app.slice", std::nullopt },
        { "session-2.scope", std::nullopt },
        { "user@1000.service", std::nullopt },
        { "vte-spawn-0c1d.scope", std::nullopt },
        { "app-home.mount", std::nullopt },
        { "app-.scope", std::nullopt },
        { "snap.", std::nullopt },
        { "snap.name", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PA::applicationIdOfUnit(c.unit), c.expected) << c.unit;
}

TEST(ProcessAttribution, ApplicationIdTakesTheInnermostUnitThenTheSandbox)
{
    // The innermost unit, the terminal's scope for one tab, names no application, so the search
    // goes outward to the slice around it.
    auto shell
        = process(10, 9, "/usr/bin/bash", userUnit("app.slice/app-org.gnome.Terminal.slice/vte-spawn-0c1d.scope"));
    EXPECT_EQ(PA::applicationId(shell), "org.gnome.Terminal");
    // Now both units name an application, and the inner one wins: the program was started from the
    // terminal but is one of its own.
    shell.cgroup = userUnit("app.slice/app-org.gnome.Terminal.slice/app-gnome-org.gnome.Evince-77.scope");
    EXPECT_EQ(PA::applicationId(shell), "org.gnome.Evince");

    // A login session's scope names no application, so the sandbox id decides once it is set. It
    // comes second to the units.
    auto sandboxed = process(11, 9, "/app/bin/tool", "/user.slice/user-1000.slice/session-2.scope");
    EXPECT_EQ(PA::applicationId(sandboxed), std::nullopt);
    sandboxed.sandboxApp = "org.example.Tool";
    EXPECT_EQ(PA::applicationId(sandboxed), "org.example.Tool");
    sandboxed.sandboxApp = "";
    EXPECT_EQ(PA::applicationId(sandboxed), std::nullopt);
}

TEST(ProcessAttribution, SystemPaths)
{
    // A process without a path counts as the system's; kernel threads, which have no executable,
    // are read this way.
    EXPECT_TRUE(PA::isSystemPath(std::nullopt));
    for (const char* path : { "/usr/sbin/cron", "/sbin/init" })
        EXPECT_TRUE(PA::isSystemPath(std::string(path))) << path;
    // /usr/lib and /usr/libexec hold the user's compilers too: a daemon there is told by its unit.
    for (const char* path : { "/usr/bin/git", "/home/u/bin/tool", "/opt/app/app", "/usr/local/lib/x", "/usr/sbinx", "",
             "/usr/lib/gcc/x86_64-linux-gnu/12/cc1plus", "/usr/libexec/gvfsd", "/lib64/ld-linux-x86-64.so.2" })
        EXPECT_FALSE(PA::isSystemPath(std::string(path))) << path;
}

namespace {

// A desktop session: systemd, the user's systemd, a terminal with a shell and its tools, a
// Flatpak browser, a WebKitGTK browser, system daemons, and a parent loop.
PA::ReadingsByPid desktop()
{
    // The terminal, its shell and the tools started there share this scope, as programs started
    // from a shell stay in its cgroup unless they are moved.
    const auto terminal = userUnit("app.slice/app-gnome-org.gnome.Terminal-1000.scope");
    // A login session's scope names no application, so processes in it are grouped by their
    // ancestors or their paths.
    const auto session = std::string("/user.slice/user-1000.slice/session-2.scope");
    PA::ReadingsByPid byPid;
    // Parents are looked up by pid, so the order of the rows is free. The pids must differ,
    // though: emplace keeps the first reading and silently drops a second one with the same pid.
    // Some tests below list pids of this session, so a new row may need an entry there too.
    for (auto reading : {
             process(1, 0, "/usr/lib/systemd/systemd", "/init.scope"),
             process(2, 0, std::nullopt),
             process(900, 1, "/usr/lib/systemd/systemd", userUnit("init.scope")),
             process(1000, 900, "/usr/libexec/gnome-terminal-server", terminal),
             process(1001, 1000, "/usr/bin/bash", terminal),
             process(1002, 1001, "/usr/bin/git", terminal),
             process(1003, 1001, "/home/u/bin/tool", userUnit("app.slice/run-u5.scope")),
             process(1100, 900, "/app/lib/firefox/firefox",
                 userUnit("app.slice/app-flatpak-org.mozilla.firefox-1100.scope")),
             process(1300, 900, "/usr/bin/epiphany", userUnit("app.slice/app-gnome-org.gnome.Epiphany-1300.scope")),
             process(1301, 1300, "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess",
                 userUnit("app.slice/app-gnome-org.gnome.Epiphany-1300.scope")),
             process(1302, 1300, "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitNetworkProcess",
                 userUnit("app.slice/app-gnome-org.gnome.Epiphany-1300.scope")),
             process(2000, 1, "/usr/sbin/cron", "/system.slice/cron.service"),
             process(2001, 2000, "/home/u/bin/backup", "/system.slice/cron.service"),
             process(2002, 1, "/usr/bin/git", "/system.slice/cron.service"),
             process(2003, 2000, "/usr/bin/bash", "/system.slice/cron.service"),
             process(2004, 1, "/home/u/bin/sync", "/system.slice/run-r1f2e3d.service"),
             process(2005, 900, "/home/u/bin/job", userUnit("app.slice/run-u12.service")),
             process(2006, 900, "/usr/bin/rsync", userUnit("app.slice/run-u13.service")),
             process(2007, 900, "/usr/bin/sleep", userUnit("run-p4242-i4243.scope")),
             process(2008, 900, "/home/u/.local/bin/notes-sync", userUnit("app.slice/notes-sync.service")),
             process(3000, 1, "/usr/bin/xterm", session),
             process(3001, 3000, "/usr/bin/vim", session),
             process(4000, 4001, "/home/u/a", session),
             process(4001, 4000, "/home/u/b", userUnit("app.slice/app-gnome-org.example.Loop-4001.scope")),
             process(5000, 5001, "/home/u/editor", userUnit("app.slice/app-gnome-org.example.Editor-5000.scope")),
             process(5001, 900, "/usr/bin/launcher", userUnit("app.slice/app-gnome-org.example.Launcher-5001.scope")),
             process(5002, 5000, "/home/u/helper", session),
             process(6100, 900, "/usr/bin/gnome-shell", userUnit("session.slice/org.gnome.Shell@x11.service")),
             process(6101, 6100, "/usr/bin/Xwayland", userUnit("session.slice/org.gnome.Shell@wayland.service")),
             process(6102, 900, "/usr/bin/pipewire", userUnit("session.slice/pipewire.service")),
             process(6103, 900, "/usr/bin/dbus-daemon", userUnit("app.slice/dbus.service")),
             process(6104, 1, "/usr/bin/containerd", "/system.slice/containerd.service"),
             // A build in a login session: the compilers live under /usr/lib but are the user's.
             process(7000, 3000, "/usr/bin/make", session),
             process(7001, 7000, "/usr/lib/gcc/x86_64-linux-gnu/12/cc1plus", session),
             process(7002, 7000, "/usr/lib/llvm-16/bin/clang", session),
             process(7003, 7000, "/usr/libexec/gcc/x86_64-redhat-linux/14/cc1plus", session),
             // The display manager's X server in its greeter session, and a kernel thread.
             process(7100, 1, "/usr/lib/xorg/Xorg", "/user.slice/user-120.slice/session-c1.scope"),
             // An X session of its own: a virtual server and its window manager in a login scope.
             process(7101, 900, "/usr/bin/Xvfb", session),
             process(7102, 900, "/usr/bin/openbox", session),
             process(7200, 2, std::nullopt),
             // Programs whose names end in "d", and a web server in a container of the system's.
             process(7300, 3000, "/usr/bin/head", session),
             process(7301, 3000, "/usr/bin/sed", session),
             process(7302, 900, "/usr/bin/nextcloud",
                 userUnit("app.slice/app-gnome-com.nextcloud.desktopclient-7302.scope")),
             process(7303, 3000, "/home/u/.local/bin/zed", session),
             process(7304, 1, "/usr/sbin/nginx", "/system.slice/docker-4f1c2a9e0b7d.scope"),
         })
        byPid.emplace(reading.pid, reading);
    // Given no cgroup, so that the sandbox id, and not a unit, ties it to the browser.
    auto sandboxChild = process(1101, 1100, "/app/lib/firefox/crashhelper");
    sandboxChild.sandboxApp = "org.mozilla.firefox";
    byPid.emplace(sandboxChild.pid, sandboxChild);
    // cron running the user's script through its interpreter: the script decides, not bash.
    byPid[2003].script = "/home/u/bin/backup.sh";
    auto pidOneInAnApp = process(7, 0, "/sbin/init", userUnit("app.slice/app-gnome-org.example.Odd-7.scope"));
    pidOneInAnApp.pid = 1;
    // Assigned rather than emplaced, as process 1 is already in the map and emplace would leave
    // the old reading. The new one sits in an application's unit, which must not give every
    // process below it that application.
    byPid[1] = pidOneInAnApp;
    return byPid;
}

} // namespace

// A process's own application comes first, then the outermost one among its ancestors, and only
// then the paths and units that tell the system's processes from the user's tools. WebKit's page
// processes are the exception and go to their own group even inside an application's unit.
TEST(ProcessAttribution, GroupName)
{
    const auto byPid = desktop();
    struct Case {
        std::int32_t pid;
        std::string expected;
        const char* why;
    };
    // From 5002 the walk meets 5000 (Editor) and then 5001 (Launcher), and the outermost,
    // Launcher, is taken; 5000 itself keeps Editor. From 4000 it meets 4001 (Loop) and stops when
    // 4000 comes round again. cron's children 2001 and 2003 run the user's own files and leave the
    // system's group, while git in the same unit, 2002, stays in it.
    const Case cases[] = {
        { 1002, "org.gnome.Terminal", "a system tool inside the terminal's scope" },
        { 1001, "org.gnome.Terminal", "the shell" },
        { 1003, "org.gnome.Terminal", "moved into its own non-application scope: the ancestors decide" },
        { 1100, "org.mozilla.firefox", "Flatpak scope" },
        { 1101, "org.mozilla.firefox", "sandbox id without a scope" },
        { 1301, std::string(PA::webPagesGroup), "WebKitGTK content process, even under an application" },
        { 1302, "org.gnome.Epiphany", "other WebKit helpers stay with their application" },
        { 2000, std::string(PA::macOSGroup), "system daemon" },
        { 2001, "Command-line tools", "the user's own program that cron started" },
        { 2003, "Command-line tools", "the user's own script that cron started, through its interpreter" },
        { 2004, "Command-line tools", "the user's program in a transient system unit (systemd-run)" },
        { 2005, "Command-line tools", "a systemd-run --user job" },
        { 2006, "Command-line tools", "a system tool in a systemd-run --user job is still the user's job" },
        { 2007, "Command-line tools", "a systemd-run --user --scope job" },
        { 2008, "Command-line tools", "the user's own program as a user service" },
        { 2002, std::string(PA::macOSGroup), "/usr/bin in a system unit" },
        { 6100, std::string(PA::macOSGroup), "the desktop shell in the user manager's session slice" },
        { 6101, std::string(PA::macOSGroup), "Xwayland under the shell" },
        { 6102, std::string(PA::macOSGroup), "the sound server, a user service" },
        { 6103, std::string(PA::macOSGroup), "the session bus: a user service without an application unit" },
        { 6104, std::string(PA::macOSGroup), "a container daemon under /usr/bin" },
        { 7001, "Command-line tools", "a compiler under /usr/lib run in a login session" },
        { 7002, "Command-line tools", "clang under /usr/lib" },
        { 7003, "Command-line tools", "a compiler under /usr/libexec" },
        { 7100, std::string(PA::macOSGroup), "the display server, wherever it lies" },
        { 7101, std::string(PA::macOSGroup), "a virtual X server in a login session" },
        { 7102, std::string(PA::macOSGroup), "the X window manager in a login session" },
        { 7200, std::string(PA::macOSGroup), "a kernel thread" },
        { 3001, "Command-line tools", "no application unit anywhere up the chain" },
        { 4000, "org.example.Loop", "a parent loop ends at the first repeated identifier" },
        { 5002, "org.example.Launcher", "the outermost application among the ancestors" },
        { 5000, "org.example.Editor", "the process's own application wins over its ancestors'" },
        { 1, std::string(PA::macOSGroup), "process 1 is never walked, whatever its unit" },
        { 2, std::string(PA::macOSGroup), "no path" },
        { 900, std::string(PA::macOSGroup), "the user's systemd" },
        { 6000, std::string(PA::macOSGroup), "no reading" },
    };
    // A pass is grouped through pointers into it: the same groups as through copies.
    PA::ReadingPointersByPid pointers;
    // The pointers refer to the readings inside byPid, which must outlive them and keep its
    // entries.
    for (const auto& [pid, reading] : byPid)
        pointers.emplace(pid, &reading);
    for (const auto& c : cases) {
        EXPECT_EQ(PA::groupName(c.pid, byPid), c.expected) << c.pid << ": " << c.why;
        EXPECT_EQ(PA::groupName(c.pid, pointers), c.expected) << c.pid << ": " << c.why;
    }
}

// A daemon is told by its unit, never by its name, and is in the system's group wherever that is shown.
TEST(ProcessAttribution, DaemonsAreToldByTheirUnit)
{
    const auto byPid = desktop();
    // The whole list of daemons in desktop(); the loop fails for one missing as well as for one
    // too many. The user's programs in system units (2001, 2003, 2004) and the systemd-run jobs
    // are not among them, nor are head, sed and zed, whose names end in "d".
    const std::set<std::int32_t> daemons { 2000, 2002, 6100, 6101, 6102, 6103, 6104, 7304, 900 };
    for (const auto& [pid, reading] : byPid) {
        EXPECT_EQ(PA::isDaemon(reading), daemons.contains(pid)) << pid << " " << reading.path.value_or("");
        // This holds one way only: the display server 7100 and the kernel thread 7200 are in the
        // system's group without being daemons.
        if (PA::isDaemon(reading)) {
            EXPECT_EQ(PA::groupName(pid, byPid), PA::macOSGroup) << pid;
        }
    }
}

// A daemon started from an application (moved into a system unit, as "sudo systemd-run --scope"
// does from a terminal) is still a daemon: its group is the system's, not the ancestor's.
TEST(ProcessAttribution, ADaemonBelowAnApplicationIsTheSystems)
{
    auto byPid = desktop();
    // Its parent is the terminal's shell, so by ancestors alone it would be the terminal's. It is
    // the unit under /system.slice that makes it a daemon.
    const auto moved = process(7400, 1001, "/usr/bin/make", "/system.slice/run-r7a1b2c.scope");
    byPid.emplace(moved.pid, moved);
    // Without this the test would prove nothing: were the parent not in an application, the
    // system's group would be no surprise.
    ASSERT_EQ(PA::groupName(1001, byPid), "org.gnome.Terminal") << "its parent is the terminal's";
    EXPECT_TRUE(PA::isDaemon(moved));
    EXPECT_EQ(PA::groupName(moved.pid, byPid), PA::macOSGroup);
    // Built after the new reading is in the map, so that it is among the pointers.
    PA::ReadingPointersByPid pointers;
    for (const auto& [pid, reading] : byPid)
        pointers.emplace(pid, &reading);
    EXPECT_EQ(PA::PassGroups(pointers).groupName(moved.pid), PA::macOSGroup);
}

// A pass's grouping settles each ancestor once for all its descendants: the same groups as the
// walk from each process, in whatever order the processes are asked, loops of pids included.
TEST(ProcessAttribution, PassGroupsGiveWhatTheWalkFromEachProcessGives)
{
    auto byPid = desktop();
    const auto session = std::string("/user.slice/user-1000.slice/session-2.scope");
    // From 8003 the walk goes 8000, 8001, 8002 and back to 8001, so it has to notice a repeat of
    // any pid on the way, not just of the one it began with. In the chain, 8102 is shown under
    // Inner, but what it hands down to 8103 and 8104 is Top, the outermost; a cache that passed on
    // the shown group would get those two wrong.
    for (auto reading : {
             // A loop above a process, not through it, with an application on it.
             process(8000, 8001, "/usr/bin/a", session), process(8001, 8002, "/usr/bin/b", session),
             process(8002, 8001, "/usr/bin/c", userUnit("app.slice/app-gnome-org.example.Above-8002.scope")),
             process(8003, 8000, "/usr/bin/d", session),
             // A long chain whose top and middle run in applications of their own.
             process(8100, 900, "/usr/bin/top", userUnit("app.slice/app-gnome-org.example.Top-8100.scope")),
             process(8101, 8100, "/usr/bin/mid", session),
             process(8102, 8101, "/usr/bin/inner", userUnit("app.slice/app-gnome-org.example.Inner-8102.scope")),
             process(8103, 8102, "/usr/bin/leaf", session), process(8104, 8103, "/usr/bin/leaf", session),
             process(8200, 8199, "/usr/bin/orphan", session), // its parent has no reading
         })
        byPid.emplace(reading.pid, reading);
    PA::ReadingPointersByPid pointers;
    // Pid 6000 has no reading and is asked for as well, which must not upset the cache.
    std::vector<std::int32_t> pids { 6000 };
    for (const auto& [pid, reading] : byPid) {
        pointers.emplace(pid, &reading);
        pids.push_back(pid);
    }
    // Sorting puts most parents before their children, as they mostly have the lower pids here,
    // and the reversed order below does the opposite.
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(PA::groupName(8104, pointers), "org.example.Top");
    for (const bool descendantsFirst : { false, true }) {
        if (descendantsFirst)
            std::reverse(pids.begin(), pids.end());
        // A new grouping for each order, so that nothing settled in the first round can answer for
        // the second.
        PA::PassGroups groups(pointers);
        for (const auto pid : pids)
            EXPECT_EQ(groups.groupName(pid), PA::groupName(pid, pointers)) << pid << (descendantsFirst ? " later" : "");
    }
}

// These texts are what a snapshot's groups are named, and tests look groups up by them, so a
// change of wording shows here first. The constant macOSGroup holds "System".
TEST(ProcessAttribution, GroupNamesAreTheSystemsOwn)
{
    EXPECT_EQ(PA::macOSGroup, "System");
    EXPECT_EQ(PA::webPagesGroup, "Web pages (WebKit)");
    EXPECT_EQ(PA::commandLineGroup, "Command-line tools");
    EXPECT_EQ(PA::shortLivedGroup, "Short-lived processes");
    // Pins the size of the interpreter list: adding or removing one has to be matched here.
    EXPECT_EQ(PA::interpreters().size(), 10u);
}
