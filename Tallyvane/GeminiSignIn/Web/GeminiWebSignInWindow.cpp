/*
 * Runs a sign-in browser on a profile with its own storage folder and mirrors that profile's
 * cookies into a map. The main page and its pop-ups share the profile, so a cookie set in either
 * reaches the same store, and both go through watch(), so they write to one status line. Each
 * cookie the store reports passes through keepCookie(), which filters out the settle marker,
 * updates the map under its mutex and then calls the cookiesChanged hook. Pages must be destroyed
 * before the profile, which the destructor arranges by hand.
 */
#include "Tallyvane/GeminiSignIn/Web/GeminiWebSignInWindow.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "Tallyvane/GeminiSignIn/SignInNavigation.h"
#include "Tallyvane/GeminiSignIn/Web/GeminiWebPage.h"

namespace tallyvane {

namespace {

// Chromium's code for a load that was cancelled (a refused navigation, a newer load).
constexpr int kAbortedLoad = -3;

// A session cookie on a host no page can reach, set and removed again by afterPendingCookies().
constexpr const char* kSettleMarker = "tallyvane-cookies-settled";
QUrl settleOrigin()
{
    return QUrl(QStringLiteral("https://sign-in.tallyvane.invalid/"));
}

// Only the size is used. With 1920x1080 available it is the full 950x760; with 800x600 it shrinks
// to 760x560, which leaves 40 pixels free each way.
QRect signInFrame()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return { 0, 0, 950, 760 };
    const QRect visible = screen->availableGeometry();
    return { 0, 0, std::min(950, visible.width() - 40), std::min(760, visible.height() - 40) };
}

// An empty path becomes "/" in the result, while the map key in keepCookie() holds the path as
// reported. A session cookie keeps expires at nullopt; others carry their expiry in whole seconds.
HttpCookie webCookie(const QNetworkCookie& cookie)
{
    HttpCookie result { cookie.name().toStdString(), cookie.value().toStdString(), cookie.domain().toStdString(),
        cookie.path().isEmpty() ? std::string("/") : cookie.path().toStdString(), cookie.isSecure(), std::nullopt };
    if (!cookie.isSessionCookie())
        result.expires = dateFromUnixSeconds(static_cast<double>(cookie.expirationDate().toSecsSinceEpoch()));
    return result;
}

} // namespace

GeminiWebSignInWindow::GeminiWebSignInWindow(const GeminiWebSettings& settings, GeminiWebHooks hooks)
    : m_settings(settings)
    , m_hooks(std::move(hooks))
    , m_profile(std::make_unique<QWebEngineProfile>(QStringLiteral("gemini-sign-in")))
{
    m_profile->setPersistentStoragePath(settings.profileFolder);
    m_profile->setCachePath(settings.profileFolder + QStringLiteral("/cache"));
    m_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    QWebEngineCookieStore* store = m_profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const auto& cookie) { keepCookie(cookie, true); });
    connect(
        store, &QWebEngineCookieStore::cookieRemoved, this, [this](const auto& cookie) { keepCookie(cookie, false); });
    // Stored cookies are reported through cookieAdded as well, so both connections have to exist
    // before this call for an earlier session to reach the map.
    store->loadAllCookies();

    m_status = new QLabel(QStringLiteral("Sign in to Gemini. This window closes after the app verifies your account."));
    m_status->setWordWrap(true);
    m_navigationStatus = new QLabel(QStringLiteral("Loading Google\u2019s sign-in page\u2026"));
    m_navigationStatus->setObjectName(QStringLiteral("navigationStatus"));
    m_navigationStatus->setWordWrap(true);
    m_navigationStatus->setForegroundRole(QPalette::PlaceholderText);
    QFont small = m_navigationStatus->font();
    small.setPointSizeF(11);
    m_navigationStatus->setFont(small);
    m_connect = new QPushButton(QStringLiteral("Check && Close"));
    auto* usage = new QPushButton(QStringLiteral("Open Gemini usage"));
    connect(m_connect, &QPushButton::clicked, this, [this] {
        if (m_hooks.check)
            m_hooks.check();
    });
    connect(usage, &QPushButton::clicked, this, &GeminiWebSignInWindow::openUsage);

    m_web = new QWebEngineView;
    auto* page = new GeminiWebPage(m_profile.get(), settings.allowedDomains, false, m_web);
    m_web->setPage(page);
    watch(page, true);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(usage);
    buttons->addWidget(m_connect);
    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    header->addWidget(m_status, 1);
    header->addLayout(buttons);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->setContentsMargins(16, 12, 16, 12);
    column->addLayout(header);
    column->addWidget(m_navigationStatus);
    column->addWidget(m_web, 1);

    setWindowTitle(QStringLiteral("Connect Gemini \u00b7 Tallyvane"));
    resize(signInFrame().size());
}

GeminiWebSignInWindow::~GeminiWebSignInWindow()
{
    // Every page must be gone before its profile.
    for (const auto& popup : m_popups)
        delete popup.data();
    // Left to QWidget's own destructor, the view and its page would go only after this class's
    // members, m_profile among them.
    delete m_web;
}

void GeminiWebSignInWindow::present()
{
    // Only a window that has loaded nothing yet starts on the usage page; showing it again keeps
    // the page it was on.
    if (m_web->url().isEmpty())
        openUsage();
    // Centres by size: with 1920x1080 available and a 950x760 window, (959, 539) minus (474, 379)
    // places it at (485, 160).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

void GeminiWebSignInWindow::dismiss()
{
    // Goes through closeEvent(), so a dismissal by the program also stops loading, closes the
    // pop-ups and runs the closed hook.
    close();
}

bool GeminiWebSignInWindow::isOpen() const
{
    return isVisible();
}

void GeminiWebSignInWindow::showConnection(const QString& text, bool checkEnabled)
{
    m_status->setText(text);
    m_connect->setEnabled(checkEnabled);
}

std::vector<HttpCookie> GeminiWebSignInWindow::cookies() const
{
    // Returns a copy taken under the lock, so later cookie changes do not touch what the caller
    // holds.
    std::lock_guard lock(m_cookieMutex);
    std::vector<HttpCookie> all;
    all.reserve(m_cookies.size());
    for (const auto& [key, cookie] : m_cookies)
        all.push_back(cookie);
    return all;
}

// The engine reports cookie changes in the order it makes them, so once a marker set now comes
// back, every change made before has been reported.
void GeminiWebSignInWindow::afterPendingCookies(std::function<void()> then)
{
    m_afterPending.push_back(std::move(then));
    // Three calls before the marker returns send one marker: the first finds the size at 1 and
    // sends it, the other two only queue. All three then run in the order they were added.
    if (m_afterPending.size() > 1)
        return; // the marker on its way answers this call too
    QNetworkCookie marker(kSettleMarker, "1");
    marker.setPath(QStringLiteral("/"));
    m_profile->cookieStore()->setCookie(marker, settleOrigin());
}

void GeminiWebSignInWindow::closeEvent(QCloseEvent* event)
{
    m_web->stop();
    // Each closes itself away; the destructor deletes any still waiting for that.
    for (const auto& popup : m_popups)
        if (popup)
            popup->close();
    QWidget::closeEvent(event);
    // Comes last, when this window's own closing work is done.
    if (m_hooks.closed)
        m_hooks.closed();
}

void GeminiWebSignInWindow::openUsage()
{
    m_web->load(m_settings.usagePage);
}

// Used for the main page and for pop-ups, so a pop-up can open further pop-ups. `main` only
// decides whether landing on the account page leads on to the usage page.
void GeminiWebSignInWindow::watch(GeminiWebPage* page, bool main)
{
    connect(page, &GeminiWebPage::blocked, this,
        [this](const QUrl& url) { m_navigationStatus->setText(SignInNavigation::blockedText(url)); });
    connect(page, &GeminiWebPage::popupWanted, this, [this](QWebEnginePage*& popup) { popup = makePopup(); });
    connect(page, &QWebEnginePage::loadingChanged, this,
        [this, page, main](const QWebEngineLoadingInfo& info) { loadingChanged(page, main, info); });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
        [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
            if (status != QWebEnginePage::NormalTerminationStatus)
                m_navigationStatus->setText(SignInNavigation::terminatedText());
        });
}

void GeminiWebSignInWindow::loadingChanged(GeminiWebPage* page, bool main, const QWebEngineLoadingInfo& info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
        // A refused navigation also ends as a failed load with -3. Skipping it keeps the blocked
        // text on the status line.
        if (info.errorCode() != kAbortedLoad)
            m_navigationStatus->setText(SignInNavigation::failedText(info.errorCode()));
        return;
    }
    if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus)
        return;
    const QString host = page->url().host();
    m_navigationStatus->setText(SignInNavigation::loadedText(host));
    // After a completed sign-in the provider lands on its account page; go on to the usage page once.
    if (main && host == m_settings.accountHost && !m_movedFromAccount) {
        // Set before the load, so a later visit to the account page, such as one the user makes,
        // stays there.
        m_movedFromAccount = true;
        openUsage();
    }
}

QWebEnginePage* GeminiWebSignInWindow::makePopup()
{
    auto* window = new QWidget;
    // Deletion on close turns the QPointer in m_popups null, and the next makePopup() sweeps such
    // entries out.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(QStringLiteral("Google sign-in \u00b7 Tallyvane"));
    window->setGeometry(geometry());
    auto* view = new QWebEngineView(window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    auto* page = new GeminiWebPage(m_profile.get(), m_settings.allowedDomains, true, view);
    view->setPage(page);
    watch(page, false);
    connect(page, &QWebEnginePage::windowCloseRequested, window, &QWidget::close);
    std::erase_if(m_popups, [](const QPointer<QWidget>& popup) { return popup.isNull(); });
    // Listed while still hidden, so the destructor also covers a pop-up whose first destination
    // was never judged.
    m_popups.emplace_back(window);
    // Shown only once its first destination is allowed; a refused one opens nothing.
    connect(page, &GeminiWebPage::popupJudged, window, [window](bool allowed) {
        if (!allowed) {
            // The signal comes from inside the page's own navigation check, and the page belongs
            // to this window. Deleting at once would destroy the page while its code is still
            // running.
            window->deleteLater();
            return;
        }
        window->show();
        window->raise();
        window->activateWindow();
    });
    return page;
}

// True for the marker's arrival and for its removal, so neither enters the map nor triggers
// cookiesChanged.
bool GeminiWebSignInWindow::settlesPending(const QNetworkCookie& cookie, bool present)
{
    if (cookie.name() != kSettleMarker)
        return false;
    if (present) {
        m_profile->cookieStore()->deleteCookie(cookie, settleOrigin());
        // The list is emptied before the calls run. One that calls afterPendingCookies() again
        // therefore finds it empty, sends a fresh marker and does not disturb this loop.
        for (const auto& then : std::exchange(m_afterPending, {}))
            then();
    }
    return true;
}

void GeminiWebSignInWindow::keepCookie(const QNetworkCookie& cookie, bool present)
{
    if (settlesPending(cookie, present))
        return;
    {
        // The lock ends with this block, before the hook runs. A hook that calls cookies() takes
        // the same non-recursive mutex and would otherwise deadlock.
        std::lock_guard lock(m_cookieMutex);
        // A cookie set again with the same name, domain and path replaces its entry; the same name
        // on another domain or path is kept separately.
        CookieKey key { cookie.name(), cookie.domain(), cookie.path() };
        if (present)
            m_cookies[key] = webCookie(cookie);
        else
            m_cookies.erase(key);
    }
    if (m_hooks.cookiesChanged)
        m_hooks.cookiesChanged();
}

} // namespace tallyvane
