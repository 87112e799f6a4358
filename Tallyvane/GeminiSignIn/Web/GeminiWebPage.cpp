#include "Tallyvane/GeminiSignIn/Web/GeminiWebPage.h"

#include "Tallyvane/GeminiSignIn/SignInNavigation.h"

namespace tallyvane {

GeminiWebPage::GeminiWebPage(QWebEngineProfile* profile, const QStringList& domains, bool popup, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_domains(domains)
    , m_pending(popup)
{
    // The engine may start a pop-up's first load without asking, so its address is judged here too.
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (m_pending && !url.isEmpty())
            judge(url);
    });
}

bool GeminiWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool)
{
    if (url.isEmpty())
        return false;
    return judge(url);
}

bool GeminiWebPage::judge(const QUrl& url)
{
    const bool allowed = SignInNavigation::navigationDecision(url, m_domains);
    // A pop-up starts on a blank page before it goes where it was opened for.
    if (m_pending && url.toString() == QStringLiteral("about:blank"))
        return true;
    if (m_pending) {
        m_pending = false;
        emit popupJudged(allowed);
    } else if (!allowed) {
        emit blocked(url);
    }
    return allowed;
}

QWebEnginePage* GeminiWebPage::createWindow(WebWindowType)
{
    QWebEnginePage* page = nullptr;
    emit popupWanted(page);
    return page;
}

} // namespace tallyvane
