/*
 * Prepares a preview's window and application: a titled column to hold the view, a size and place,
 * resizing by drags, the program's look and a ready line on standard output.
 */
#include "Tallyvane/Kit/preview/PreviewWindow.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <cstdio>

#include "Tallyvane/App/DesktopAppearance.h"
#include "Tallyvane/Kit/ReadableStyle.h"

namespace tallyvane::PreviewWindow {

QVBoxLayout* column(QWidget& window, const QString& title, int margin)
{
    window.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(margin, margin, margin, margin);
    return layout;
}

void show(QWidget& window, QSize size, std::optional<QPoint> at)
{
    window.resize(size);
    if (at)
        window.move(*at);
    window.show();
}

std::function<void(QSizeF)> followsDrags(QWidget& window)
{
    // The callback holds a reference, so the window must outlive it. Each delta is rounded by
    // itself: 2.6 adds 3 pixels.
    return [&window](QSizeF delta) {
        window.resize(window.size()
            + QSize(static_cast<int>(std::lround(delta.width())), static_cast<int>(std::lround(delta.height()))));
    };
}

void useProgramLook(QObject& context)
{
    // The style first: the palette in force once it is set counts as the platform's.
    QApplication::setStyle(new ReadableStyle);
    auto* scheme = new DesktopColourScheme(QDBusConnection::sessionBus(), &context);
    new DesktopAppearance(*scheme, scheme);
}

void announceReady(QObject& context)
{
    // A zero timer fires only from a running event loop, and not at all if the context is
    // destroyed first.
    QTimer::singleShot(0, &context, [] {
        std::puts("ready");
        // Piped output is buffered, so without the flush a waiting reader might not see the line.
        std::fflush(stdout);
    });
}

} // namespace tallyvane::PreviewWindow
