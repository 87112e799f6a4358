#pragma once

#include <QStringList>
#include <QWebEnginePage>

namespace tallyvane {

// A page of the Gemini sign-in window: navigation only to the allowed domains, pop-ups handed to
// the window. A pop-up's page is "pending" until its first navigation is judged: allowed, it asks
// to be shown; refused, it asks to be dropped without a message.
class GeminiWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    GeminiWebPage(QWebEngineProfile* profile, const QStringList& domains, bool popup, QObject* parent);

signals:
    // A navigation was refused (never for a pending pop-up).
    void blocked(const QUrl& url);
    // The page asks for a pop-up; the receiver sets `page` to the new page or leaves it null.
    void popupWanted(QWebEnginePage*& page);
    // A pending pop-up's first destination was judged.
    void popupJudged(bool allowed);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    bool judge(const QUrl& url);

    const QStringList m_domains;
    bool m_pending;
};

} // namespace tallyvane
