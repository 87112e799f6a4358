/*
 * Runs a SignInWindowHost on two pipes, with a fake window in place of the browser engine. The
 * test queues the commands, closes the input and runs the event loop until the host quits it. Only
 * then does it read the channel and look at the last cookies event, which must hold the cookie
 * that was still pending when the input ended.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include "Tallyvane/GeminiSignIn/Channel/BoundedLines.h"
#include "Tallyvane/GeminiSignIn/Channel/SignInCommand.h"
#include "Tallyvane/GeminiSignIn/Channel/SignInEvent.h"
#include "Tallyvane/GeminiSignIn/Helper/SignInWindowHost.h"

using namespace tallyvane;

namespace {

// The name decides whether the host forwards the cookie, as it sends only those in its session
// cookie policy.
HttpCookie sessionCookie(const std::string& name)
{
    return { name, "value-of-" + name, ".google.com", "/", true, std::nullopt };
}

// A window whose engine reports the two cookies of one response on separate turns of the event
// loop, the second after the first has gone out, and honours afterPendingCookies() the way the
// engine orders its reports.
class SplitReportWindow : public GeminiWebWindow {
public:
    explicit SplitReportWindow(GeminiWebHooks hooks)
        : m_hooks(std::move(hooks))
    {
    }

    void present() override
    {
        m_open = true;
        // The list is filled before the hook runs, because the host calls cookies() from inside
        // it.
        m_cookies = { sessionCookie("__Secure-1PSID") };
        m_hooks.cookiesChanged();
        m_secondPending = true;
        // Runs only when control is back in the event loop. The host reads both commands and the
        // end of the input in one go, so it calls finish() before this second cookie exists.
        QTimer::singleShot(0, [this] {
            m_cookies.push_back(sessionCookie("__Secure-1PSIDTS"));
            m_secondPending = false;
            m_hooks.cookiesChanged();
            // The callbacks come after the hook, so the host has sent the second cookie before it
            // is told to quit. Emptying the list first lets a callback register another without
            // disturbing this loop.
            for (const auto& then : std::exchange(m_afterPending, {}))
                then();
        });
    }
    void dismiss() override
    {
        // Cleared before the hook, so that isOpen() is already false when the host hears of the
        // closing.
        m_open = false;
        m_hooks.closed();
    }
    bool isOpen() const override { return m_open; }
    void showConnection(const QString&, bool) override { }
    std::vector<HttpCookie> cookies() const override { return m_cookies; }
    void afterPendingCookies(std::function<void()> then) override
    {
        // With nothing pending, `then` still waits for the event loop and does not run inside this
        // call.
        if (m_secondPending)
            m_afterPending.push_back(std::move(then));
        else
            QTimer::singleShot(0, std::move(then));
    }

private:
    const GeminiWebHooks m_hooks;
    bool m_open = false;
    bool m_secondPending = false;
    std::vector<HttpCookie> m_cookies;
    std::vector<std::function<void()>> m_afterPending;
};

struct Pipe {
    Pipe()
    {
        std::array<int, 2> ends {};
        EXPECT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
        reading.reset(ends[0]);
        writing.reset(ends[1]);
    }
    FileDescriptor reading;
    FileDescriptor writing;
};

void writeAll(int descriptor, const std::string& text)
{
    // One write is enough: the short text fits in the pipe's buffer before anyone reads it.
    ASSERT_EQ(::write(descriptor, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// Reads to the end of the pipe, which comes only when its writing end is closed, so the host that
// owns that end must be gone first.
std::vector<SignInEvent> readEvents(int descriptor)
{
    BoundedLines lines(1024 * 1024);
    std::array<char, 4096> buffer {};
    for (;;) {
        const auto count = ::read(descriptor, buffer.data(), buffer.size());
        if (count <= 0)
            break;
        lines.append(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    }
    std::vector<SignInEvent> events;
    while (const auto line = lines.next()) {
        const auto event = SignInEvent::read(*line);
        EXPECT_TRUE(event) << *line;
        if (event)
            events.push_back(*event);
    }
    return events;
}

} // namespace

// The program ends the sign-in as soon as the first cookie verifies; the response's second cookie
// is still on its way then, and must reach the program before the process quits.
TEST(SignInWindowHost, ReportsTheCookiesStillOnTheirWayWhenTheInputEnds)
{
    Pipe input;
    Pipe channel;
    {
        // The inner block destroys the host, and with it the writing end, before readEvents()
        // starts.
        SignInWindowHost host(
            input.reading.get(), std::move(channel.writing),
            [](const GeminiWebSettings&, GeminiWebHooks hooks, QString&) {
                return std::make_unique<SplitReportWindow>(std::move(hooks));
            },
            std::chrono::minutes(1));
        writeAll(input.writing.get(),
            SignInCommand::start(GeminiWebSettings::standard("gemini.google.com", QStringLiteral("/nowhere"))).line()
                + SignInCommand::present().line());
        input.writing.reset();
        // Fires after 30 seconds, before the host's settle limit of one minute, so a host that
        // merely waits out that limit fails the test.
        QTimer stuck;
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        stuck.start(std::chrono::seconds(30));
        ASSERT_EQ(QCoreApplication::exec(), 0) << "the host never quit";
    }
    std::set<std::string> lastReported;
    for (const auto& event : readEvents(channel.reading.get()))
        if (event.kind == SignInEvent::Kind::cookies) {
            // Every cookies event carries the full set, so only the latest one counts.
            lastReported.clear();
            for (const auto& cookie : event.cookies)
                lastReported.insert(cookie.name);
        }
    EXPECT_EQ(lastReported, (std::set<std::string> { "__Secure-1PSID", "__Secure-1PSIDTS" }));
}
