#include "Tallyvane/App/GeminiSignIn.h"

#include <condition_variable>
#include <stdexcept>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "MeterCore/AppFiles.h"
#include "MeterCore/AsyncChild.h"
#include "MeterCore/MeterError.h"
#include "ModelsCore/SessionCookiePolicy.h"
#include "Tallyvane/GeminiSignIn/Channel/SignInCommand.h"
#include "Tallyvane/GeminiSignIn/Channel/SignInEvent.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/GeminiSessionStore.h"
#include "Tallyvane/Model/SignInPages.h"

namespace tallyvane {

namespace {

using MonitorState = GeminiConnectionMonitor::State;

// A line of the window process: its session cookies fit many times over.
constexpr std::size_t kEventLineLimit = 256 * 1024;

constexpr std::string_view kOpenFailure = "Couldn't open the Gemini sign-in window: ";

// The outcome of one completion, handed from the main thread to the monitor's.
struct SignInVerification {
    std::mutex mutex;
    std::condition_variable_any finished;
    bool done = false;
    std::optional<std::string> failure;
};

bool onCookieDomain(std::string domain, const std::string& cookieDomain)
{
    if (domain.starts_with('.'))
        domain.erase(0, 1);
    return domain == cookieDomain || domain.ends_with("." + cookieDomain);
}

} // namespace

GeminiSignIn::Options GeminiSignIn::standardOptions(const AppModel& model)
{
    const auto& hosts = model.modelServices().hosts;
    Options options;
    options.program = std::filesystem::path(QCoreApplication::applicationDirPath().toStdString())
        / TALLYVANE_GEMINI_SIGN_IN_PROGRAM;
    options.web = GeminiWebSettings::standard(
        hosts.geminiHost, QString::fromStdString(AppFiles::folder(SignInPages::kGeminiProfileFolder).string()));
    options.monitor.cookieDomain = hosts.googleCookieDomain;
    return options;
}

GeminiSignIn::GeminiSignIn(AppModel& model, Options options)
    : m_model(model)
    , m_options(std::move(options))
    , m_mayCollect(model.state().settings.models.collect)
{
    connect(&model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::settings)
            m_mayCollect = m_model.state().settings.models.collect;
    });
    m_exitGrace.setSingleShot(true);
    m_lateMirror.setMaxThreadCount(1);
    connect(&m_exitGrace, &QTimer::timeout, this, [this] { processEnded(m_processNumber); });
}

GeminiSignIn::~GeminiSignIn()
{
    if (m_monitor)
        m_monitor->stop();
    // Signals a process that still runs; ChildReaper finishes it.
    m_process.reset();
    m_lateMirror.waitForDone();
    // Nothing of this sign-in writes any more.
    for (const auto& ended : std::exchange(m_ended, {}))
        ended();
}

void GeminiSignIn::show()
{
    if (m_open)
        command(SignInCommand::present().line());
    else if (m_process)
        m_showWhenEnded = true; // the previous window's process still writes its profile out
    else
        startProcess();
}

void GeminiSignIn::close()
{
    m_showWhenEnded = false;
    finish();
}

void GeminiSignIn::end(std::function<void()> ended)
{
    m_showWhenEnded = false;
    m_open = false;
    m_discarded = true;
    if (m_monitor)
        m_monitor->stop();
    {
        std::lock_guard lock(m_cookieMutex);
        m_cookies.clear();
    }
    m_mirrored.clear();
    m_ended.push_back(std::move(ended));
    if (m_process) {
        m_exitGrace.stop();
        m_process->terminate(); // its exit is reported, and settles the waiting callbacks
        return;
    }
    settleEnded();
}

void GeminiSignIn::settleEnded()
{
    if (m_process || m_ended.empty())
        return;
    // Behind every late keyring write of the session (the pool runs one job at a time, in order).
    m_lateMirror.start([callbacks = std::exchange(m_ended, {})] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [callbacks] {
                for (const auto& ended : callbacks)
                    ended();
            },
            Qt::QueuedConnection);
    });
}

bool GeminiSignIn::isOpen() const
{
    return m_open;
}

void GeminiSignIn::startProcess()
{
    // The watch of an earlier window is over: nothing of it runs while its history is reset.
    monitor().stop();
    m_discarded = false;
    m_mirrored.clear();
    {
        std::lock_guard lock(m_cookieMutex);
        m_cookies.clear();
    }
    m_lines.emplace(kEventLineLimit);
    const auto number = ++m_processNumber;
    // The handlers run on the process's reader thread, which ends before the process object goes.
    AsyncChild::Handlers handlers {
        .output =
            [this, number](std::string_view bytes) {
                QMetaObject::invokeMethod(
                    this, [this, number, text = std::string(bytes)] { receive(number, text); }, Qt::QueuedConnection);
            },
        .errors = {},
        .exited =
            [this, number](int) {
                QMetaObject::invokeMethod(
                    this, [this, number] { processEnded(number); }, Qt::QueuedConnection);
            },
    };
    try {
        m_process = std::make_unique<AsyncChild>(
            m_options.program, m_options.arguments, std::nullopt, std::nullopt, std::move(handlers));
    } catch (const std::exception& error) {
        m_model.setModelMessage("gemini", std::string(kOpenFailure) + error.what());
        return;
    }
    m_open = true;
    command(SignInCommand::start(m_options.web).line());
    command(SignInCommand::present().line());
    monitor().start();
}

void GeminiSignIn::receive(std::uint64_t process, std::string_view bytes)
{
    if (process != m_processNumber || !m_process || m_discarded)
        return;
    if (!m_lines->append(bytes))
        return fail("the window sent an unreadable message.");
    while (process == m_processNumber && m_process) {
        const auto line = m_lines->next();
        if (!line)
            return;
        const auto event = SignInEvent::read(*line);
        if (!event)
            return fail("the window sent an unreadable message.");
        handle(*event);
    }
}

void GeminiSignIn::handle(const SignInEvent& event)
{
    switch (event.kind) {
    case SignInEvent::Kind::check:
        if (m_open)
            monitor().checkNow();
        break;
    case SignInEvent::Kind::closed:
        finish();
        break;
    case SignInEvent::Kind::cookies: {
        {
            std::lock_guard lock(m_cookieMutex);
            m_cookies = event.cookies;
        }
        mirrorLateCookies();
        break;
    }
    case SignInEvent::Kind::failed:
        fail(event.text);
        break;
    }
}

void GeminiSignIn::processEnded(std::uint64_t process)
{
    if (process != m_processNumber || !m_process)
        return;
    if (m_open)
        m_model.setModelMessage("gemini", std::string(kOpenFailure) + "the window ended unexpectedly.");
    m_open = false;
    if (m_monitor)
        m_monitor->stop();
    m_exitGrace.stop();
    m_process.reset();
    settleEnded();
    if (std::exchange(m_showWhenEnded, false))
        startProcess();
}

void GeminiSignIn::finish()
{
    m_open = false;
    if (m_monitor)
        m_monitor->stop();
    // A cookie reported while the last verification ran was not mirrored by the monitor.
    mirrorLateCookies();
    if (!m_process || m_exitGrace.isActive())
        return;
    // The end of its input closes the window; the process writes its profile out and exits.
    m_process->closeInput();
    m_exitGrace.start(m_options.exitGrace);
}

void GeminiSignIn::fail(const std::string& reason)
{
    m_model.setModelMessage("gemini", std::string(kOpenFailure) + reason);
    m_open = false;
    m_showWhenEnded = false;
    if (m_monitor)
        m_monitor->stop();
    m_exitGrace.stop();
    m_process.reset();
    settleEnded();
}

void GeminiSignIn::command(const std::string& line)
{
    if (!m_process)
        return;
    try {
        m_process->write(line);
    } catch (const std::system_error&) {
        // The process is ending; its exit is reported on its own.
    }
}

GeminiConnectionMonitor& GeminiSignIn::monitor()
{
    if (m_monitor)
        return *m_monitor;
    m_monitor = std::make_unique<GeminiConnectionMonitor>(
        GeminiConnectionMonitor::Callbacks {
            .cookies = [this](std::stop_token) { return mirroredCookies(); },
            .mayCollect = [this] { return m_mayCollect.load(); },
            .verify = [this](std::stop_token stop) { verify(std::move(stop)); },
        },
        m_options.monitor);
    // The monitor is joined before this object goes, and posted calls die with it.
    m_monitor->onState = [this](const MonitorState& state) {
        QMetaObject::invokeMethod(
            this, [this, state] { showState(state); }, Qt::QueuedConnection);
    };
    m_monitor->onConnected = [this] {
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    };
    return *m_monitor;
}

std::vector<HttpCookie> GeminiSignIn::mirroredCookies()
{
    std::vector<HttpCookie> all;
    {
        std::lock_guard lock(m_cookieMutex);
        all = m_cookies;
    }
    // The engine reports only the cookies set while its window is open, not those it read from
    // the profile, so a window opened on a stored session reports none: the keyring's copy of that
    // session stands in until the window reports one.
    if (all.empty())
        return m_model.geminiStore()->cookies();
    auto session = sessionOf(all);
    // An empty profile (not signed in yet, or not yet read) leaves a stored session alone.
    if (!session.empty() && session != m_mirrored) {
        m_model.geminiStore()->replaceAll(session);
        m_mirrored = std::move(session);
    }
    return all;
}

std::vector<HttpCookie> GeminiSignIn::sessionOf(const std::vector<HttpCookie>& all) const
{
    std::vector<HttpCookie> session;
    for (const auto& cookie : all)
        if (SessionCookiePolicy::sessionCookieNames().contains(cookie.name)
            && onCookieDomain(cookie.domain, m_options.monitor.cookieDomain))
            session.push_back(cookie);
    return session;
}

// The engine reports a response's cookies one at a time, and the monitor may verify the session
// with the first, connect and stop before the next arrives.
void GeminiSignIn::mirrorLateCookies()
{
    if (m_open || m_discarded || m_mirrored.empty())
        return;
    std::vector<HttpCookie> session;
    {
        std::lock_guard lock(m_cookieMutex);
        session = sessionOf(m_cookies);
    }
    if (session.empty() || session == m_mirrored)
        return;
    m_mirrored = session;
    // The keyring is a D-Bus service: never written from the main thread.
    m_lateMirror.start([store = m_model.geminiStore(), session = std::move(session)] { store->replaceAll(session); });
}

void GeminiSignIn::verify(std::stop_token stop)
{
    auto verification = std::make_shared<SignInVerification>();
    QMetaObject::invokeMethod(
        this,
        [this, verification] {
            m_model.completeGeminiSignIn().then([verification](WorkResult<std::monostate> result) {
                std::lock_guard lock(verification->mutex);
                if (!result.ok())
                    verification->failure = result.errorText();
                verification->done = true;
                verification->finished.notify_all();
            });
        },
        Qt::QueuedConnection);
    std::unique_lock lock(verification->mutex);
    if (!verification->finished.wait(lock, stop, [&] { return verification->done; }))
        throw Cancelled();
    if (verification->failure)
        throw std::runtime_error(*verification->failure);
}

void GeminiSignIn::showState(const MonitorState& state)
{
    if (!m_open)
        return;
    switch (state.kind) {
    case MonitorState::Kind::waiting:
        command(SignInCommand::connection(
            QStringLiteral("Finish Google sign-in. Your account will be detected automatically."), true)
                    .line());
        break;
    case MonitorState::Kind::checking:
        command(SignInCommand::connection(QStringLiteral("Checking your Gemini usage session\u2026"), false).line());
        break;
    case MonitorState::Kind::connected:
        command(SignInCommand::connection(QStringLiteral("Gemini connected."), true).line());
        break;
    case MonitorState::Kind::failed:
        command(SignInCommand::connection(
            QString::fromStdString(state.text) + QStringLiteral(" You can finish sign-in or use Check & Close."), true)
                    .line());
        break;
    }
}

} // namespace tallyvane
