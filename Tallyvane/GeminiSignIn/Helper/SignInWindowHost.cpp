#include "Tallyvane/GeminiSignIn/Helper/SignInWindowHost.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "ModelsCore/SessionCookiePolicy.h"
#include "Tallyvane/GeminiSignIn/Channel/SignInCommand.h"
#include "Tallyvane/GeminiSignIn/Channel/SignInEvent.h"
#include "Tallyvane/GeminiSignIn/GeminiWebLoader.h"

namespace tallyvane {

namespace {

// Commands are short; a start command's folder path and domains fit many times over.
constexpr std::size_t kCommandLimit = 16 * 1024;

// The writing end of the pipe that carries SIGTERM into the event loop.
int terminateWriter = -1;

void signalTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(terminateWriter, &byte, 1);
}

} // namespace

SignInWindowHost::WindowMaker SignInWindowHost::moduleWindow()
{
    return [](const GeminiWebSettings& settings, GeminiWebHooks hooks, QString& error) {
        const GeminiWebFactory factory = GeminiWebLoader::factory(GeminiWebLoader::modulePath(), error);
        return std::unique_ptr<GeminiWebWindow>(factory ? factory(settings, std::move(hooks)) : nullptr);
    };
}

SignInWindowHost::SignInWindowHost(
    int input, FileDescriptor channel, WindowMaker makeWindow, std::chrono::milliseconds settleLimit)
    : m_input(input)
    , m_channel(std::move(channel))
    , m_makeWindow(std::move(makeWindow))
    , m_settleLimit(settleLimit)
    , m_lines(kCommandLimit)
{
    ::fcntl(m_input, F_SETFL, ::fcntl(m_input, F_GETFL) | O_NONBLOCK);
    m_inputNotifier = new QSocketNotifier(m_input, QSocketNotifier::Read, this);
    connect(m_inputNotifier, &QSocketNotifier::activated, this, &SignInWindowHost::readInput);
}

// The window and its profile go before the application, which writes the profile out.
SignInWindowHost::~SignInWindowHost() = default;

void SignInWindowHost::quitOnTerminate()
{
    std::array<int, 2> ends {};
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    terminateWriter = ends[1];
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
        notifier->setEnabled(false);
        finish();
        // The program that terminates a sign-in drops what it still reports: no need to wait.
        QCoreApplication::quit();
    });
    struct sigaction action { };
    action.sa_handler = signalTerminate;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
}

void SignInWindowHost::readInput()
{
    std::array<char, 4096> buffer {};
    for (;;) {
        const auto count = ::read(m_input, buffer.data(), buffer.size());
        if (count > 0) {
            if (!m_lines.append(std::string_view(buffer.data(), static_cast<std::size_t>(count))))
                return finish();
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN)
            break;
        // The end of the input (or an unreadable one) is the program's sign to finish.
        m_inputNotifier->setEnabled(false);
        break;
    }
    while (!m_finishing) {
        const auto line = m_lines.next();
        if (!line)
            break;
        const auto command = SignInCommand::read(*line);
        if (!command)
            return finish();
        obey(*command);
    }
    if (!m_inputNotifier->isEnabled())
        finish();
}

void SignInWindowHost::obey(const SignInCommand& command)
{
    // The first command, and only the first, is the start.
    if ((command.kind == SignInCommand::Kind::start) == (m_window != nullptr))
        return finish();
    switch (command.kind) {
    case SignInCommand::Kind::start:
        open(command.settings);
        break;
    case SignInCommand::Kind::present:
        m_window->present();
        break;
    case SignInCommand::Kind::connection:
        m_window->showConnection(command.text, command.checkEnabled);
        break;
    }
}

void SignInWindowHost::open(const GeminiWebSettings& settings)
{
    QString error;
    m_window = m_makeWindow(settings,
        { .check = [this] { send(SignInEvent::check()); },
            .closed =
                [this] {
                    send(SignInEvent::closed());
                    finish();
                },
            .cookiesChanged = [this] { sendSessionCookies(); } },
        error);
    if (!m_window) {
        send(SignInEvent::failed(error.toStdString()));
        return finish();
    }
}

void SignInWindowHost::send(const SignInEvent& event)
{
    const std::string line = event.line();
    std::string_view rest = line;
    while (!rest.empty() && m_channel.get() >= 0) {
        const auto written = ::write(m_channel.get(), rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        // The program is gone: nobody is left to sign in for.
        if (written <= 0)
            return finish();
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

void SignInWindowHost::sendSessionCookies()
{
    if (!m_window)
        return;
    std::vector<HttpCookie> session;
    for (auto& cookie : m_window->cookies())
        if (SessionCookiePolicy::sessionCookieNames().contains(cookie.name)
            && session.size() < SignInEvent::kCookieLimit)
            session.push_back(std::move(cookie));
    if (session == m_sent)
        return;
    m_sent = session;
    send(SignInEvent::sessionCookies(std::move(session)));
}

void SignInWindowHost::finish()
{
    if (m_finishing)
        return;
    m_finishing = true;
    m_inputNotifier->setEnabled(false);
    if (m_window && m_window->isOpen())
        m_window->dismiss();
    if (!m_window)
        return QCoreApplication::quit();
    // The engine reports a response's cookies one at a time: the ones still on their way when
    // the sign-in ends belong to the session too. An engine that never answers ends it anyway.
    auto* settled = new QTimer(this);
    settled->setSingleShot(true);
    connect(settled, &QTimer::timeout, this, [] { QCoreApplication::quit(); });
    settled->start(m_settleLimit);
    m_window->afterPendingCookies([settled] { settled->start(0); });
}

} // namespace tallyvane
