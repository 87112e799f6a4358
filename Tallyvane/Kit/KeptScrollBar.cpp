/*
 * Paints an idle scroll bar from one of two kept pictures, and leaves the painting to QScrollBar
 * while the bar is hovered, held or dragged. The press and release handlers maintain m_held for
 * that choice. An idle paint builds a key from the style option, looks for the picture with that
 * key or takes over the older slot, and has that slot's cache paint.
 */
#include "Tallyvane/Kit/KeptScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

namespace tallyvane {

KeptScrollBar::KeptScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
}

int KeptScrollBar::renders() const
{
    return m_pictures[0].cache.renders() + m_pictures[1].cache.renders();
}

void KeptScrollBar::mousePressEvent(QMouseEvent* event)
{
    m_held = true;
    QScrollBar::mousePressEvent(event);
}

void KeptScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    QScrollBar::mouseReleaseEvent(event);
    // buttons() lists those still down after this release, so letting go of one of two keeps the
    // bar held.
    m_held = event->buttons() != Qt::NoButton;
}

void KeptScrollBar::paintEvent(QPaintEvent* event)
{
    if (m_held || underMouse() || isSliderDown()) {
        QScrollBar::paintEvent(event);
        return;
    }
    // What QScrollBar draws with no part hovered or pressed.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const std::initializer_list<quint64> key { static_cast<quint64>(option.state.toInt()),
        static_cast<quint64>(option.minimum), static_cast<quint64>(option.maximum),
        static_cast<quint64>(option.sliderPosition), static_cast<quint64>(option.pageStep),
        static_cast<quint64>(option.singleStep), static_cast<quint64>(option.upsideDown),
        static_cast<quint64>(option.orientation), static_cast<quint64>(option.direction),
        static_cast<quint64>(option.palette.cacheKey()), reinterpret_cast<quintptr>(style()) };
    auto found = std::ranges::find_if(
        m_pictures, [&](const Picture& picture) { return std::ranges::equal(picture.key, key); });
    if (found == m_pictures.end()) {
        found = m_pictures.begin() + static_cast<std::ptrdiff_t>(m_older);
        found->key.assign(key.begin(), key.end());
    }
    // The slot not used now is the next to be replaced: after a paint from slot 0, a new key
    // overwrites slot 1.
    m_older = found == m_pictures.begin() ? 1 : 0;
    QPainter painter(this);
    found->cache.paint(painter, size(), key,
        [&](QPainter& target) { style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &target, this); });
}

} // namespace tallyvane
