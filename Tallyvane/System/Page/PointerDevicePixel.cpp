/*
 * Asks the X server where the pointer is and converts its answer into the widget's points. It
 * returns that only if it still agrees with the position the event carried.
 */
#include "Tallyvane/System/Page/PointerDevicePixel.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace tallyvane {

std::optional<double> pointerDevicePixelX(const QWidget& widget, double position)
{
    const double ratio = widget.devicePixelRatioF();
    const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    const QWidget* top = widget.window();
    // Without a window handle there is no native window to ask about.
    if (ratio == 1 || !x11 || !top->windowHandle())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const auto window = xcb_window_t(top->windowHandle()->winId());
    // The query waits for the server's reply, which the caller must release with `free`; a failed
    // query gives null.
    const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr), &std::free);
    if (!reply || !reply->same_screen)
        return std::nullopt;
    // `win_x` counts device pixels from the window's left edge: at 2x, 301 is 150.5 points, and a
    // widget 20 points in gets 130.5.
    const double x = reply->win_x / ratio - widget.mapTo(top, QPointF(0, 0)).x();
    // Rounded to whole points, the event lies at most half a point from the pixel's left side.
    if (std::abs(x - position) > 0.5 + 1e-9)
        return std::nullopt;
    return x;
}

} // namespace tallyvane
