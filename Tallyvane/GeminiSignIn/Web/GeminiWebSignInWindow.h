#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include <QNetworkCookie>
#include <QPointer>
#include <QWidget>

#include "Tallyvane/GeminiSignIn/GeminiWebWindow.h"

class QLabel;
class QPushButton;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

namespace tallyvane {

class GeminiWebPage;

class GeminiWebSignInWindow : public QWidget, public GeminiWebWindow {
    Q_OBJECT
public:
    GeminiWebSignInWindow(const GeminiWebSettings& settings, GeminiWebHooks hooks);
    ~GeminiWebSignInWindow() override;

    void present() override;
    void dismiss() override;
    bool isOpen() const override;
    void showConnection(const QString& text, bool checkEnabled) override;
    std::vector<HttpCookie> cookies() const override;
    void afterPendingCookies(std::function<void()> then) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    using CookieKey = std::tuple<QByteArray, QString, QString>; // name, domain, path

    void openUsage();
    void watch(GeminiWebPage* page, bool main);
    void loadingChanged(GeminiWebPage* page, bool main, const QWebEngineLoadingInfo& info);
    QWebEnginePage* makePopup();
    void keepCookie(const QNetworkCookie& cookie, bool present);
    // Whether `cookie` is the marker of afterPendingCookies(); its return runs the waiting calls.
    bool settlesPending(const QNetworkCookie& cookie, bool present);

    const GeminiWebSettings m_settings;
    const GeminiWebHooks m_hooks;
    // Outlives every page made on it (see the destructor).
    std::unique_ptr<QWebEngineProfile> m_profile;
    QWebEngineView* m_web = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_navigationStatus = nullptr;
    QPushButton* m_connect = nullptr;
    bool m_movedFromAccount = false;
    // The pop-up windows the sign-in pages opened; each deletes itself when closed.
    std::vector<QPointer<QWidget>> m_popups;
    mutable std::mutex m_cookieMutex;
    std::map<CookieKey, HttpCookie> m_cookies;
    std::vector<std::function<void()>> m_afterPending;
};

} // namespace tallyvane
