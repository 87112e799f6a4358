/*
 * Runs the Gemini sign-in against small shell scripts that stand in for its window process, and
 * checks what reaches the model, the keyring and the disk. A test writes a script with
 * windowScript(), hands the resulting options to GeminiSignIn and calls show(); the script then
 * reports JSON lines on its output and reads commands from its input. Each script first notes its
 * process id in a file, by which scriptEnded() later tells whether the process is gone. Results
 * arrive through the Qt event loop, so tests wait for them with settlesWithin().
 */
#include "Tallyvane/App/GeminiSignIn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QElapsedTimer>

#include "MeterCore/AppFiles.h"
#include "Tallyvane/GeminiSignIn/Channel/SignInCommand.h"
#include "Tallyvane/GeminiSignIn/GeminiWebLoader.h"
#include "Tallyvane/Model/GeminiSessionStore.h"
#include "Tallyvane/Model/SignInPages.h"
#include "Tallyvane/Model/tests/ModelTestBench.h"

using namespace tallyvane;
using namespace tallyvane::testing;

namespace {

// Turns the event loop until the condition holds or 30 seconds have passed. The condition is asked
// once more at the end, so one met in the last round still counts; it is called many times and
// should change nothing itself.
bool settlesWithin(const std::function<bool()>& done)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// A file that is missing or cannot be opened gives an empty string, which scriptEnded() relies on.
std::string textOf(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return { std::istreambuf_iterator<char>(file), {} };
}

// Window processes played by shell scripts: the sign-in's side of the channel without the engine.
class GeminiSignInTest : public ModelTestBench {
protected:
    GeminiSignIn::Options windowScript(const std::string& body)
    {
        const auto script = root() / "window.sh";
        {
            // The inner scope closes the stream, so the script is complete on disk before it is
            // made executable and started.
            std::ofstream file(script);
            // The id is written before the body runs. A body that ends in "exec sleep 60" keeps
            // the same id, because exec replaces the shell within its process, so the file still
            // names the right process.
            file << "#!/bin/sh\necho $$ > '" << (root() / "pid").string() << "'\n" << body << '\n';
        }
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        GeminiSignIn::Options options;
        options.program = script;
        options.web
            = GeminiWebSettings::standard("gemini.google.com", QString::fromStdString((root() / "profile").string()));
        options.monitor.pause = std::chrono::milliseconds(50);
        return options;
    }

    // Whether the script's process has gone (and been reaped).
    bool scriptEnded() const
    {
        // With "4711\n" in the file the path asked for is /proc/4711. An absent or still empty
        // file means the script has not got going yet, and that must not pass for having ended.
        const auto pid = textOf(root() / "pid");
        return !pid.empty() && !std::filesystem::exists("/proc/" + pid.substr(0, pid.find('\n')));
    }
};

} // namespace

TEST(GeminiWebLoader, FindsTheWindowModuleBesideTheProgram)
{
    QString error;
    EXPECT_NE(GeminiWebLoader::factory(GeminiWebLoader::modulePath(), error), nullptr) << error.toStdString();
}

TEST_F(GeminiSignInTest, AMissingWindowProgramIsReportedAsGeminisMessage)
{
    auto& appModel = build();
    GeminiSignIn::Options options;
    options.program = root() / "missing" / "window";
    GeminiSignIn signIn(appModel, options);
    // The test turns no event loop between this call and the checks, so the failed start has to be
    // known by the time show() returns.
    signIn.show();
    EXPECT_FALSE(signIn.isOpen());
    EXPECT_TRUE(appModel.state().modelMessages.at("gemini").starts_with("Couldn't open the Gemini sign-in window: "))
        << appModel.state().modelMessages.at("gemini");
}

TEST_F(GeminiSignInTest, AWindowProcessThatFailsOrMisbehavesIsEndedWithGeminisMessage)
{
    // The scripts that sleep would last 60 seconds by themselves, twice as long as settlesWithin()
    // waits, so seeing them gone proves that the sign-in ended them. The third case is well-formed
    // JSON and is refused all the same.
    const struct {
        std::string script;
        std::string message;
    } cases[] = {
        { R"(printf '{"failed":"The module was not found."}\n'; exec sleep 60)", "The module was not found." },
        { R"(printf 'not a message\n'; exec sleep 60)", "the window sent an unreadable message." },
        { R"(printf '{"check":true,"closed":true}\n'; exec sleep 60)", "the window sent an unreadable message." },
        // An endless line is refused once it outgrows the bound, without waiting for its end.
        { R"(head -c 1000000 /dev/zero | tr '\0' a; exec sleep 60)", "the window sent an unreadable message." },
        { "exit 3", "the window ended unexpectedly." },
    };
    auto& appModel = build();
    for (const auto& [script, message] : cases) {
        // The former case's id belongs to a process already gone. Left in place, it would let
        // scriptEnded() answer true before this case's script has even started.
        std::filesystem::remove(root() / "pid");
        GeminiSignIn signIn(appModel, windowScript(script));
        signIn.show();
        EXPECT_TRUE(settlesWithin([&] { return !signIn.isOpen(); })) << script;
        EXPECT_EQ(appModel.state().modelMessages.at("gemini"), "Couldn't open the Gemini sign-in window: " + message);
        // Checked while signIn still exists, so the process has to end because of the failure and
        // not through the object's destruction.
        EXPECT_TRUE(settlesWithin([&] { return scriptEnded(); })) << script;
    }
}

TEST_F(GeminiSignInTest, TheWindowsSessionCookiesAreVerifiedAndTheWindowIsClosedThroughItsInput)
{
    defaults->set("provider.gemini.enabled", { true });
    serveGemini({});
    auto& appModel = build();
    appModel.start();
    // The window reports the profile's session once, then keeps what it is told until its input ends.
    const auto input = root() / "input";
    // The third cookie repeats the first one's name under another domain, so its value "elsewhere"
    // must not displace "sid" in the keyring. In these raw strings \n is left for printf to turn
    // into a line end, while the real line break before cat separates two shell commands. cat
    // returns when the sign-in closes the script's input, and then the script reports itself
    // closed.
    auto options = windowScript(
        R"(printf '{"cookies":[{"name":"__Secure-1PSID","value":"sid","domain":".google.com","path":"/","secure":true},)"
        R"({"name":"__Secure-1PSIDTS","value":"ts","domain":".google.com","path":"/","secure":true},)"
        R"({"name":"__Secure-1PSID","value":"elsewhere","domain":"example.com","path":"/","secure":true}]}\n'
           cat > ')"
        + input.string() + "'\nprintf '{\"closed\":true}\\n'");
    GeminiSignIn signIn(appModel, options);
    signIn.show();
    EXPECT_TRUE(signIn.isOpen());
    ASSERT_TRUE(settlesWithin([&] { return appModel.state().connected.contains("gemini") && !signIn.isOpen(); }));
    ASSERT_TRUE(settlesWithin([&] { return scriptEnded(); }));

    std::map<std::string, std::string> stored;
    for (const auto& cookie : GeminiSessionStore(keyring).cookies())
        stored[cookie.name] = cookie.value;
    EXPECT_EQ(
        stored, (std::map<std::string, std::string> { { "__Secure-1PSID", "sid" }, { "__Secure-1PSIDTS", "ts" } }));

    // The window got its settings, a request to show itself and the connection lines; then the end
    // of its input.
    std::vector<SignInCommand> commands;
    std::istringstream lines(textOf(input));
    for (std::string line; std::getline(lines, line);) {
        const auto command = SignInCommand::read(line);
        ASSERT_TRUE(command) << line;
        commands.push_back(*command);
    }
    // The number of connection lines is left open: the first two commands are checked by position
    // and the final text as the last one.
    ASSERT_GE(commands.size(), 3U);
    EXPECT_EQ(commands[0].kind, SignInCommand::Kind::start);
    EXPECT_EQ(commands[0].settings.profileFolder, options.web.profileFolder);
    EXPECT_EQ(commands[1].kind, SignInCommand::Kind::present);
    EXPECT_EQ(commands.back().kind, SignInCommand::Kind::connection);
    EXPECT_EQ(commands.back().text, QStringLiteral("Gemini connected."));
}

// Disconnecting while the window's process is still closing: the process is ended first, and what
// it writes or reports while it ends (its profile, a last cookie) never outlives the disconnect.
TEST_F(GeminiSignInTest, ADisconnectEndsTheWindowFirstAndDropsItsLateReports)
{
    defaults->set("provider.gemini.enabled", { true });
    auto& appModel = build();
    appModel.start();
    const auto profile = AppFiles::folder(SignInPages::kGeminiProfileFolder);
    // Makes the shell command for a report with one cookie; report("late") prints a line whose
    // cookie value is "late".
    const auto report = [](const std::string& value) {
        return R"(printf '{"cookies":[{"name":"__Secure-1PSID","value":")" + value
            + R"(","domain":".google.com","path":"/","secure":true}]}\n')";
    };
    // Closing takes a moment: the window writes its profile out and reports the cookies it saw last.
    const auto closing = root() / "closing.sh";
    {
        std::ofstream file(closing);
        file << "sleep 0.3\nmkdir -p '" << profile.string() << "'\necho late > '" << (profile / "Cookies").string()
             << "'\n"
             << report("late") << "\n";
    }
    // The closing script runs whichever way the window is ended. If its input ends, cat returns
    // and the last command starts it; on TERM the trap does. A shell holds a trap back until its
    // foreground command has finished, so a TERM sent to the shell alone during cat takes effect
    // after cat returns.
    GeminiSignIn signIn(appModel,
        windowScript("trap \"sh '" + closing.string() + "'; exit 0\" TERM\n" + report("first")
            + "\ncat > /dev/null\nsh '" + closing.string() + "'"));
    appModel.onStopGeminiSignIn = [&] { signIn.close(); };
    appModel.onEndGeminiSignIn = [&](std::function<void()> ended) { signIn.end(std::move(ended)); };
    signIn.show();
    // The monitor mirrors the window's session into the keyring.
    ASSERT_TRUE(settlesWithin([&] { return !GeminiSessionStore(keyring).cookies().empty(); }));

    // Marked by hand, since this test sets up no Gemini answer by which the session could be
    // verified.
    appModel.setConnected("gemini", true);
    appModel.disconnect("gemini");
    ASSERT_TRUE(settlesWithin([&] { return scriptEnded(); }));
    // That nothing arrives cannot be waited for as a condition, so events are turned for a full
    // second after the process has gone. Output still queued from it gets its chance to do harm
    // before the checks.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(std::filesystem::exists(profile)) << "the profile folder is removed after the window wrote it out";
    EXPECT_TRUE(GeminiSessionStore(keyring).cookies().empty()) << "no late cookie reaches the keyring";
}
