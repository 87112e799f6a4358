// The Gemini sign-in window process. The program starts it for one sign-in with the window's
// settings on standard input and reads its events from standard output; the browser engine lives
// and dies with this process. Arguments after "--webEngineArgs" go to the engine.
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>

#include "Tallyvane/GeminiSignIn/Helper/SignInWindowHost.h"

int main(int argc, char** argv)
{
    // Standard output becomes the channel alone: whatever a library prints goes to standard error.
    tallyvane::FileDescriptor channel(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
    if (channel.get() < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;
    // A program that went away shows as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);

    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    tallyvane::SignInWindowHost host(STDIN_FILENO, std::move(channel), tallyvane::SignInWindowHost::moduleWindow());
    host.quitOnTerminate();
    return QApplication::exec();
}
