#include "Tallyvane/StatusItems/StatusDropdown.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

#include "Tallyvane/Kit/MenuDropdown.h"
#include "Tallyvane/Kit/PicturelessIcon.h"
#include "Tallyvane/StatusItems/DropdownPlacement.h"

namespace tallyvane {

StatusDropdown::StatusDropdown(QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_scroll(new QScrollArea(this))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Content taller than the room the screen leaves scrolls inside the popup.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_scroll);
    // A popup has no title bar and no task-bar entry, so nothing shows an icon for it; without one
    // of its own it would take the application's, drawn at every size and sent to the window
    // system as each opening creates its window. The window system is handed the icon as the
    // native window is made, before a widget's own icon reaches it: the window object is made
    // first (a native window attribute), so the empty icon is already there.
    setAttribute(Qt::WA_NativeWindow);
    setWindowIcon(QIcon(new PicturelessIcon));
    auto* settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    settings->setContext(Qt::WindowShortcut);
    connect(settings, &QShortcut::activated, this, &StatusDropdown::settingsRequested);
}

void StatusDropdown::setContent(QWidget* content)
{
    if (m_content)
        m_scroll->takeWidget()->deleteLater();
    m_content = content;
    if (!content)
        return;
    // A page made 320 wide gives up the room of the frame rather than being cut at the right.
    content->setMinimumWidth(0);
    content->setMaximumWidth(QWIDGETSIZE_MAX);
    m_scroll->setWidget(content);
}

int StatusDropdown::contentHeight() const
{
    const int frame = 2 * frameWidth();
    if (!m_content)
        return frame + 1;
    const int forWidth = m_content->hasHeightForWidth() ? m_content->heightForWidth(MenuDropdown::width - frame) : -1;
    return frame + std::max(forWidth > 0 ? forWidth : m_content->sizeHint().height(), m_content->minimumHeight());
}

QRect StatusDropdown::scrollBarGeometry() const
{
    const auto* bar = m_scroll->verticalScrollBar();
    return bar->isVisible() ? QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()) : QRect();
}

namespace {

QScreen* screenAt(QPoint at)
{
    if (auto* screen = QGuiApplication::screenAt(at))
        return screen;
    return QGuiApplication::primaryScreen();
}

std::optional<QRect> availableArea(QPoint at)
{
    if (auto* screen = screenAt(at))
        return screen->availableGeometry();
    return std::nullopt;
}

} // namespace

void StatusDropdown::place(const std::optional<QRect>& itemGeometry, QPoint cursor)
{
    const QPoint at = itemGeometry && itemGeometry->isValid() ? itemGeometry->center() : cursor;
    auto* screen = screenAt(at);
    m_anchor
        = DropdownPlacement::anchor(itemGeometry, cursor, screen ? std::optional(screen->geometry()) : std::nullopt,
            screen ? std::optional(screen->availableGeometry()) : std::nullopt);
    fit();
}

void StatusDropdown::refit()
{
    fit();
}

void StatusDropdown::fit()
{
    const auto area = availableArea(m_anchor.rect.center());
    const int wanted = contentHeight();
    auto frame = DropdownPlacement::frame(m_anchor, area, QSize(MenuDropdown::width, wanted));
    // The scroll bar takes room of its own: the popup grows by its width, so the page keeps its
    // width and its margin beside the bar rather than running under it.
    if (frame.height() < wanted) {
        const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
        frame = DropdownPlacement::frame(m_anchor, area, QSize(MenuDropdown::width + bar, wanted));
    }
    setFixedWidth(frame.width());
    if (frame != geometry())
        setGeometry(frame);
}

void StatusDropdown::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Content fills itself when it is shown, which Qt does before this event and before the window
    // is mapped: measured now, the popup appears at its full size and in its final place.
    fit();
}

void StatusDropdown::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // Kept for the next opening, which starts at the top as a new dropdown would.
    m_scroll->verticalScrollBar()->setValue(0);
    emit closed();
}

} // namespace tallyvane
