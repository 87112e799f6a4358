#include "Tallyvane/StatusItems/StatusDropdown.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

#include "Tallyvane/Kit/MenuDropdown.h"
#include "Tallyvane/StatusItems/DropdownPlacement.h"

namespace tallyvane {

StatusDropdown::StatusDropdown(QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_layout(new QVBoxLayout(this))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFrameShape(QFrame::StyledPanel);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setFixedWidth(MenuDropdown::width);
    auto* settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    settings->setContext(Qt::WindowShortcut);
    connect(settings, &QShortcut::activated, this, &StatusDropdown::settingsRequested);
}

void StatusDropdown::setContent(QWidget* content)
{
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content)
        m_layout->addWidget(content);
}

int StatusDropdown::contentHeight() const
{
    const int frame = 2 * frameWidth();
    if (!m_content)
        return frame + 1;
    const int forWidth = m_content->hasHeightForWidth() ? m_content->heightForWidth(MenuDropdown::width - frame) : -1;
    return frame + std::max(forWidth > 0 ? forWidth : m_content->sizeHint().height(), m_content->minimumHeight());
}

std::optional<QRect> StatusDropdown::availableArea(QPoint at) const
{
    if (auto* screen = QGuiApplication::screenAt(at))
        return screen->availableGeometry();
    if (auto* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return std::nullopt;
}

void StatusDropdown::place(const std::optional<QRect>& itemGeometry, QPoint cursor)
{
    const QPoint at = itemGeometry && itemGeometry->isValid() ? itemGeometry->center() : cursor;
    const auto available = availableArea(at);
    const QSize size(MenuDropdown::width, DropdownPlacement::height(contentHeight(), available));
    setGeometry(DropdownPlacement::frame(itemGeometry, cursor, available, size));
}

void StatusDropdown::refit()
{
    const auto available = availableArea(geometry().center());
    const int height = DropdownPlacement::height(contentHeight(), available);
    if (height != this->height())
        resize(MenuDropdown::width, height);
}

void StatusDropdown::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    emit closed();
}

} // namespace tallyvane
