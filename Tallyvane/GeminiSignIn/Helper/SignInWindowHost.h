#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "MeterCore/FileDescriptor.h"
#include "ModelsCore/HttpCookie.h"
#include "Tallyvane/GeminiSignIn/Channel/BoundedLines.h"
#include "Tallyvane/GeminiSignIn/GeminiWebWindow.h"

class QSocketNotifier;

namespace tallyvane {

struct SignInCommand;
struct SignInEvent;

// The sign-in window process's side of the channel: commands from standard input drive the window,
// and its events go out on the channel descriptor (the process's original standard output). The end
// of the input, a broken command, SIGTERM or a closed window closes the window and quits the
// application once the engine has reported its pending cookie changes (or `settleLimit` passed),
// so the profile is written out before the process ends.
class SignInWindowHost : public QObject {
    Q_OBJECT
public:
    // Makes the window of a start command; none, with the reason in `error`, when it cannot.
    using WindowMaker
        = std::function<std::unique_ptr<GeminiWebWindow>(const GeminiWebSettings&, GeminiWebHooks, QString& error)>;
    // The window of the browser-engine module beside the program.
    static WindowMaker moduleWindow();

    // `input` is read without blocking; `channel` is written to.
    SignInWindowHost(int input, FileDescriptor channel, WindowMaker makeWindow,
        std::chrono::milliseconds settleLimit = std::chrono::seconds(2));
    ~SignInWindowHost() override;

    // Makes SIGTERM end the process the same orderly way. Call once, before the event loop runs.
    void quitOnTerminate();

private:
    void readInput();
    void obey(const SignInCommand& command);
    void open(const GeminiWebSettings& settings);
    void send(const SignInEvent& event);
    void sendSessionCookies();
    void finish();

    const int m_input;
    const FileDescriptor m_channel;
    const WindowMaker m_makeWindow;
    const std::chrono::milliseconds m_settleLimit;
    BoundedLines m_lines;
    QSocketNotifier* m_inputNotifier = nullptr;
    std::unique_ptr<GeminiWebWindow> m_window;
    std::vector<HttpCookie> m_sent;
    bool m_finishing = false;
};

} // namespace tallyvane
