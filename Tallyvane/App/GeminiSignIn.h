#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include "ModelsCore/GeminiConnectionMonitor.h"
#include "Tallyvane/GeminiSignIn/Channel/BoundedLines.h"
#include "Tallyvane/GeminiSignIn/GeminiWebWindow.h"

namespace tallyvane {

class AppModel;
class AsyncChild;
struct SignInEvent;

// The Gemini sign-in: the web window runs in a process of its own (tallyvane-gemini-sign-in), the
// only one that loads the browser engine, so the engine never stays mapped in the program and
// every sign-in starts afresh on the persistent profile. The window process sends the profile's
// Google session cookies over its standard output; the monitor watches them, they are mirrored into
// the keyring, where the readings take them from, and a verification is
// `AppModel::completeGeminiSignIn` on the main thread, whose success closes the window. Closing
// ends the window's input, so the process writes its profile out and exits; one that does not is
// sent SIGTERM (and SIGKILL 2 s later), as is the process when this object goes. Main thread.
class GeminiSignIn : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The window process.
        std::filesystem::path program;
        // Further arguments of the window process (the engine's switches of a test); never secrets.
        std::vector<std::string> arguments;
        GeminiWebSettings web;
        GeminiConnectionMonitor::Options monitor;
        // How long a closed window's process may take to write its profile out and exit.
        std::chrono::milliseconds exitGrace { 5'000 };
    };
    // The window process beside the program, the real Gemini pages and the profile in the 0700 folder.
    static Options standardOptions(const AppModel& model);

    GeminiSignIn(AppModel& model, Options options);
    ~GeminiSignIn() override;

    // Brings an open window to the front, or starts a window process and watches its cookies. When
    // the process cannot be started or cannot make its window, Gemini's message says why.
    void show();
    // Closes the window, which stops the watch and ends its process.
    void close();
    // For a disconnect: ends the window's process at once (SIGTERM, SIGKILL 2 s later) and drops
    // whatever it still reports; `ended` runs once it is gone and every keyring write of it is done.
    void end(std::function<void()> ended);
    bool isOpen() const;

private:
    void startProcess();
    void receive(std::uint64_t process, std::string_view bytes);
    void handle(const SignInEvent& event);
    void processEnded(std::uint64_t process);
    // Ends the watch and the window process; the process is asked first, then signalled.
    void finish();
    void fail(const std::string& reason);
    void command(const std::string& line);
    GeminiConnectionMonitor& monitor();
    // Monitor thread: the window's session cookies, mirrored into the keyring when they changed.
    std::vector<HttpCookie> mirroredCookies();
    // The Google session cookies among the window's.
    std::vector<HttpCookie> sessionOf(const std::vector<HttpCookie>& all) const;
    // Main thread, once the watch has stopped: cookies the window reported after the monitor last
    // mirrored a session still belong to it, and reach the keyring on m_lateMirror.
    void mirrorLateCookies();
    // Monitor thread: runs the completion on the main thread and waits for it (or for `stop`).
    void verify(std::stop_token stop);
    void showState(const GeminiConnectionMonitor::State& state);
    // Runs the waiting `end` callbacks once no process runs, after the late keyring writes.
    void settleEnded();

    AppModel& m_model;
    const Options m_options;
    std::atomic<bool> m_mayCollect;
    std::unique_ptr<AsyncChild> m_process;
    // Tells the events of one window process from those of an earlier one.
    std::uint64_t m_processNumber = 0;
    std::optional<BoundedLines> m_lines; // the current process's output
    bool m_open = false;
    // A sign-in asked for while the previous window's process was still ending.
    bool m_showWhenEnded = false;
    QTimer m_exitGrace;
    // The session was ended for a disconnect: its process's reports are dropped.
    bool m_discarded = false;
    std::vector<std::function<void()>> m_ended;
    mutable std::mutex m_cookieMutex;
    std::vector<HttpCookie> m_cookies; // the window's session cookies, under m_cookieMutex
    std::vector<HttpCookie> m_mirrored; // monitor thread only (or while it is stopped)
    // One thread, so late keyring writes keep their order; waited for when this object goes.
    QThreadPool m_lateMirror;
    // Declared last: stopped and joined first, before what its callbacks use goes away.
    std::unique_ptr<GeminiConnectionMonitor> m_monitor;
};

} // namespace tallyvane
