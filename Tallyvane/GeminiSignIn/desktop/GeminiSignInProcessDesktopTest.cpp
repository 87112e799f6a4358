// The Gemini sign-in as the program runs it: each sign-in starts the window process, which alone
// loads the browser engine, on a real X server. Every name resolves to a loopback server (the
// engine's host-resolver rules), which serves the sign-in pages and the Gemini usage endpoints; the
// central model reads through an in-memory keyring. This program never links the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <QCoreApplication>

#include "Tallyvane/App/GeminiSignIn.h"
#include "Tallyvane/GeminiSignIn/desktop/GeminiSignInBench.h"
#include "Tallyvane/Model/GeminiSessionStore.h"

using namespace tallyvane;
using namespace tallyvane::testing;

namespace {

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool mapsEngine(pid_t process)
{
    return fileText("/proc/" + std::to_string(process) + "/maps").find("libQt6WebEngineCore") != std::string::npos;
}

// The window processes this process started that still exist (unreaped ones included).
std::vector<pid_t> windowProcesses()
{
    std::vector<pid_t> found;
    const std::string program = std::filesystem::path(TALLYVANE_GEMINI_SIGN_IN_PROGRAM_PATH).filename().string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (!std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // "pid (comm) state ppid ...": the name is cut to 15 characters.
        const std::string stat = fileText(entry.path() / "stat");
        const auto close = stat.rfind(')');
        const auto open = stat.find('(');
        if (close == std::string::npos || open == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && program.starts_with(stat.substr(open + 1, close - open - 1)))
            found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

class GeminiSignInProcessTest : public GeminiSignInBench {
protected:
    // The window's first page hands out the session cookies only while `grantSession` is set.
    void serveSignInPages()
    {
        server.get("/start", [this](const httplib::Request&, httplib::Response& response) {
            if (grantSession) {
                ++sessionsGranted;
                setSessionCookies(response);
            }
            response.set_content("<html><body><h1>Sign in</h1></body></html>", "text/html");
        });
    }

    GeminiSignIn::Options options() const
    {
        GeminiSignIn::Options result;
        result.program = TALLYVANE_GEMINI_SIGN_IN_PROGRAM_PATH;
        result.arguments = engineSwitches();
        result.web = webSettings(QStringLiteral("/start"));
        result.monitor.pause = std::chrono::milliseconds(100);
        return result;
    }

    std::size_t probesWithSession()
    {
        return static_cast<std::size_t>(std::ranges::count_if(server.requests(), [](const ReceivedRequest& request) {
            return request.path == "/_/BardChatUi/data/batchexecute"
                && request.header("Cookie").value_or("").find("sid-from-window") != std::string::npos;
        }));
    }

    std::map<std::string, std::string> storedSession()
    {
        std::map<std::string, std::string> stored;
        for (const auto& cookie : GeminiSessionStore(keyring).cookies())
            stored[cookie.name] = cookie.value;
        return stored;
    }

    // Waits for the one window process to have the engine loaded.
    bool windowLoaded()
    {
        return waitFor([] {
            const auto processes = windowProcesses();
            return processes.size() == 1 && mapsEngine(processes.front());
        });
    }

    std::string describe(AppModel& appModel, const GeminiSignIn& signIn)
    {
        const auto message = appModel.state().modelMessages.find("gemini");
        return "open " + std::to_string(signIn.isOpen()) + ", window processes "
            + std::to_string(windowProcesses().size()) + ", probes with the session "
            + std::to_string(probesWithSession()) + ", sessions granted " + std::to_string(sessionsGranted)
            + ", message: " + (message == appModel.state().modelMessages.end() ? "none" : message->second);
    }

    std::atomic<bool> grantSession = false;
    std::atomic<int> sessionsGranted = 0;
};

} // namespace

TEST_F(GeminiSignInProcessTest, EachSignInIsAWindowProcessOfItsOwnThatPicksUpTheStoredSession)
{
    defaults->set("provider.gemini.enabled", { true });
    serveGemini({});
    serveSignInPages();
    auto& appModel = build();
    appModel.start();
    auto signIn = std::make_unique<GeminiSignIn>(appModel, options());

    // Stopping a sign-in ends its window process.
    signIn->show();
    ASSERT_TRUE(windowLoaded());
    EXPECT_TRUE(signIn->isOpen());
    signIn->close();
    EXPECT_FALSE(signIn->isOpen());
    ASSERT_TRUE(waitFor([] { return windowProcesses().empty(); }));
    EXPECT_FALSE(appModel.state().connected.contains("gemini"));

    // A completed sign-in: the session reaches the keyring, the reading is made with it, and the
    // verified window closes itself and its process ends. The engine never came into this process.
    grantSession = true;
    signIn->show();
    ASSERT_TRUE(waitFor([&] {
        return appModel.state().connected.contains("gemini") && !signIn->isOpen() && windowProcesses().empty();
    })) << describe(appModel, *signIn);
    grantSession = false;
    // The sign-in page sets both cookies in one response; the window reports them one at a time,
    // and one that comes after the connection is written to the keyring off the main thread.
    EXPECT_TRUE(waitFor([&] { return storedSession() == session; }));
    EXPECT_EQ(storedSession(), session);
    EXPECT_EQ(probesWithSession(), 1U);
    EXPECT_EQ(appModel.state().modelMessages.at("gemini"), "Updated automatically");
    EXPECT_FALSE(mapsEngine(::getpid()));

    // The second sign-in of the run starts on the stored session and verifies it without the
    // provider setting it again; its window closes itself and its process ends.
    signIn->show();
    ASSERT_TRUE(waitFor([&] { return probesWithSession() == 2 && !signIn->isOpen() && windowProcesses().empty(); }))
        << describe(appModel, *signIn);
    EXPECT_EQ(storedSession(), session);
    EXPECT_EQ(sessionsGranted, 1);
    EXPECT_FALSE(mapsEngine(::getpid()));

    // The program's end (the sign-in object going) ends a window process that still runs.
    signIn->show();
    ASSERT_TRUE(windowLoaded());
    signIn.reset();
    EXPECT_TRUE(waitFor([] { return windowProcesses().empty(); }));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
