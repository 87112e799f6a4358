#pragma once

#include <QObject>

#include <memory>

namespace tallyvane {

// Notes each popup window's exposure for a measurement run: with TALLYVANE_POPUP_LOG set to a
// file, every delivered expose of a shown popup (a dropdown as it is mapped) appends one line:
// the window's title, when the expose began and when it was handled (painted and flushed), both in
// seconds since the epoch, and the main thread's CPU milliseconds since it began, by then. A line
// is written as it happens, so a harness can follow the file while the program runs. Without the
// variable nothing is installed. Main thread only.
class PopupPaintLog {
public:
    static std::unique_ptr<PopupPaintLog> fromEnvironment();
    explicit PopupPaintLog(int descriptor);
    ~PopupPaintLog();
    PopupPaintLog(const PopupPaintLog&) = delete;
    PopupPaintLog& operator=(const PopupPaintLog&) = delete;

    // One expose delivered to `receiver`, begun at `beganEpochSeconds`; ignored unless the
    // receiver is an exposed popup window.
    void exposed(const QObject& receiver, double beganEpochSeconds);

    static double epochSeconds();

private:
    int m_descriptor;
};

} // namespace tallyvane
