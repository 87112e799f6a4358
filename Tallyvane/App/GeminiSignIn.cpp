#include "Tallyvane/App/GeminiSignIn.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>

#include "MeterCore/AppFiles.h"
#include "MeterCore/MeterError.h"
#include "ModelsCore/SessionCookiePolicy.h"
#include "Tallyvane/GeminiSignIn/GeminiWebLoader.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/GeminiSessionStore.h"
#include "Tallyvane/Model/SignInPages.h"

namespace tallyvane {

namespace {

using MonitorState = GeminiConnectionMonitor::State;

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
    options.modulePath = GeminiWebLoader::modulePath();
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
}

GeminiSignIn::~GeminiSignIn()
{
    if (m_monitor)
        m_monitor->stop();
}

void GeminiSignIn::show()
{
    if (!m_window) {
        QString error;
        const GeminiWebFactory factory = GeminiWebLoader::factory(m_options.modulePath, error);
        if (!factory) {
            m_model.setModelMessage("gemini", "Couldn't open the Gemini sign-in window: " + error.toStdString());
            return;
        }
        m_window.reset(factory(m_options.web,
            { .check = [this] { monitor().checkNow(); },
                .closed =
                    [this] {
                        if (m_monitor)
                            m_monitor->stop();
                    } }));
    }
    m_window->present();
    monitor().start();
}

void GeminiSignIn::close()
{
    if (m_window)
        m_window->dismiss();
}

bool GeminiSignIn::isOpen() const
{
    return m_window && m_window->isOpen();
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
    auto all = m_window->cookies();
    std::vector<HttpCookie> session;
    for (const auto& cookie : all)
        if (SessionCookiePolicy::sessionCookieNames().contains(cookie.name)
            && onCookieDomain(cookie.domain, m_options.monitor.cookieDomain))
            session.push_back(cookie);
    // An empty profile (not signed in yet, or not yet read) leaves a stored session alone.
    if (!session.empty() && session != m_mirrored) {
        m_model.geminiSession()->replaceAll(session);
        m_mirrored = std::move(session);
    }
    return all;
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
    if (!m_window)
        return;
    switch (state.kind) {
    case MonitorState::Kind::waiting:
        m_window->showConnection(
            QStringLiteral("Finish Google sign-in. Your account will be detected automatically."), true);
        break;
    case MonitorState::Kind::checking:
        m_window->showConnection(QStringLiteral("Checking your Gemini usage session\u2026"), false);
        break;
    case MonitorState::Kind::connected:
        m_window->showConnection(QStringLiteral("Gemini connected."), true);
        break;
    case MonitorState::Kind::failed:
        m_window->showConnection(
            QString::fromStdString(state.text) + QStringLiteral(" You can finish sign-in or use Check & Close."), true);
        break;
    }
}

} // namespace tallyvane
