#pragma once

#include <atomic>
#include <memory>
#include <stop_token>
#include <vector>

#include <QObject>
#include <QString>

#include "ModelsCore/GeminiConnectionMonitor.h"
#include "Tallyvane/GeminiSignIn/GeminiWebWindow.h"

namespace tallyvane {

class AppModel;

// One Gemini sign-in: the web window from its module, the monitor that watches the window's
// cookies, and the bridge to the central model. The session cookies the window receives are
// mirrored into the keyring, where the readings take them from; a verification is
// `AppModel::completeGeminiSignIn` on the main thread, and its success closes the window.
// A closed window is not reopened: the next sign-in makes a new object on the same profile.
class GeminiSignIn : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString modulePath;
        GeminiWebSettings web;
        GeminiConnectionMonitor::Options monitor;
    };
    // The module beside the program, the real Gemini pages and the profile in the 0700 folder.
    static Options standardOptions(const AppModel& model);

    GeminiSignIn(AppModel& model, Options options);
    ~GeminiSignIn() override;

    // Makes the window on first use, shows it and starts watching. When the module cannot be
    // loaded, Gemini's message says why.
    void show();
    // Closes the window, which stops the watch.
    void close();
    bool isOpen() const;

private:
    GeminiConnectionMonitor& monitor();
    // Monitor thread: the window's cookies, with its Google session ones mirrored into the keyring.
    std::vector<HttpCookie> mirroredCookies();
    // Monitor thread: runs the completion on the main thread and waits for it (or for `stop`).
    void verify(std::stop_token stop);
    void showState(const GeminiConnectionMonitor::State& state);

    AppModel& m_model;
    const Options m_options;
    std::atomic<bool> m_mayCollect;
    std::unique_ptr<GeminiWebWindow> m_window;
    std::vector<HttpCookie> m_mirrored; // monitor thread only
    // Declared last: stopped and joined first, before what its callbacks use goes away.
    std::unique_ptr<GeminiConnectionMonitor> m_monitor;
};

} // namespace tallyvane
