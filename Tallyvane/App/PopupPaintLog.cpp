/*
 * Appends one tab-separated line per popup expose to the file named by the environment. The
 * factory opens the descriptor and the object owns it from then on, closing it when destroyed. An
 * unset or empty variable, or a file that cannot be opened, yields null instead of a log.
 */
#include "Tallyvane/App/PopupPaintLog.h"

#include <QWindow>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>

namespace tallyvane {

std::unique_ptr<PopupPaintLog> PopupPaintLog::fromEnvironment()
{
    const char* file = std::getenv("TALLYVANE_POPUP_LOG");
    if (!file || !*file)
        return nullptr;
    const int descriptor = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return nullptr;
    return std::make_unique<PopupPaintLog>(descriptor);
}

PopupPaintLog::PopupPaintLog(int descriptor)
    : m_descriptor(descriptor)
{
}

PopupPaintLog::~PopupPaintLog()
{
    ::close(m_descriptor);
}

double PopupPaintLog::epochSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void PopupPaintLog::exposed(const QObject& receiver, double beganEpochSeconds)
{
    const auto* window = qobject_cast<const QWindow*>(&receiver);
    if (!window || window->type() != Qt::Popup || !window->isExposed())
        return;
    timespec spent {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    // CPU time is joined into milliseconds: 1 s and 500,000,000 ns give 1000 + 500, written as
    // 1500.000.
    const auto line = fmt::format("{}\t{:.6f}\t{:.6f}\t{:.3f}\n", window->title().toStdString(), beganEpochSeconds,
        epochSeconds(), double(spent.tv_sec) * 1e3 + double(spent.tv_nsec) / 1e6);
    // A lost line is a lost measurement; the program goes on.
    [[maybe_unused]] const auto written = ::write(m_descriptor, line.data(), line.size());
}

} // namespace tallyvane
