#include "Tallyvane/App/MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <malloc.h>

#include <algorithm>

#include "Platform/Linux/ResidentCode.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/App/RootView.h"
#include "Tallyvane/Kit/PicturelessIcon.h"
#include "Tallyvane/Kit/WindowFront.h"
#include "Tallyvane/Model/MainWindowSize.h"

namespace tallyvane {

namespace {
constexpr const char* kFrameKey = "Skyloam.MainWindow";
// Where earlier versions kept the frame; moved to the key above the first time it is read.
constexpr const char* kFormerFrameKey = "window.mainFrame";

std::optional<std::string> storedFrame(DefaultsStore& defaults)
{
    if (auto frame = defaults.data(kFrameKey))
        return frame;
    auto former = defaults.data(kFormerFrameKey);
    if (former) {
        defaults.set(kFrameKey, { DefaultsData { *former } });
        defaults.remove(kFormerFrameKey);
    }
    return former;
}
} // namespace

MainWindow::MainWindow(AppModel& model, DefaultsStore& defaults, AppEvents& events, const SettingsPaneSlots& panes)
    : m_model(model)
    , m_defaults(defaults)
    , m_events(events)
    , m_panes(panes)
{
    setWindowTitle(QStringLiteral("Tallyvane"));
    // The native window is made with its window object's icon, the application's unless the
    // object has one, and is handed the window's icon again right after: every size drawn and sent
    // to the window system twice. Made now (a native window attribute), the object carries an icon
    // without pictures into the making, and only the second hand-over draws.
    setAttribute(Qt::WA_NativeWindow);
    if (QWindow* window = windowHandle())
        window->setIcon(QIcon(new PicturelessIcon));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const auto available = screen ? std::optional(screen->availableSize()) : std::nullopt;
    setMinimumSize(mainWindowMinimum(available));
    resize(initialMainWindowSize(available));
    // A frame saved by an earlier run replaces the computed size, as far as the screen holds it;
    // the window opens centred all the same, wherever it was left.
    if (const auto frame = storedFrame(m_defaults))
        restoreGeometry(QByteArray::fromStdString(*frame));
    if (screen) {
        const QRect room = screen->availableGeometry();
        resize(size().boundedTo(mainWindowRoom(room.size())));
        move(room.center() - rect().center());
    }
    setRoot();
}

void MainWindow::setRoot()
{
    setCentralWidget(makeRootController(m_model, m_defaults, m_events, m_panes));
    // On a screen narrower than the pages' least width the pages take the window's, rather than
    // run past its edge.
    QWidget* root = centralWidget();
    root->setMinimumWidth(std::min(root->minimumWidth(), minimumWidth()));
}

void MainWindow::showMainWindow()
{
    if (!centralWidget()) {
        const QSize size = this->size();
        setRoot();
        resize(size);
        // The focus left with the former root. A window being activated moves it to the first stop
        // itself; one already active is given it here (the new root shown now, not when the event
        // loop comes round), or its picked row would draw without it.
        if (isActiveWindow() && centralWidget()) {
            centralWidget()->show();
            focusNextPrevChild(true);
        }
    }
    WindowFront::bring(*this, true);
}

void MainWindow::saveFrame()
{
    m_defaults.set(kFrameKey, { DefaultsData { saveGeometry().toStdString() } });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    saveFrame();
    QMainWindow::closeEvent(event);
    // Once closed, the pages are released until the window is shown again, and the memory they
    // held goes back to the system: the allocator keeps freed pages otherwise. The native window
    // goes too, and with it the drawing buffer (an X shared-memory image the size of the window)
    // that a hidden window keeps; showing the window makes a new one. So do the pages of the code
    // that drew it.
    QTimer::singleShot(0, this, [window = QPointer(this)] {
        if (window && !window->isVisible()) {
            delete window->takeCentralWidget();
            window->destroy();
            ::malloc_trim(0);
            ResidentCode::release();
        }
    });
}

} // namespace tallyvane
