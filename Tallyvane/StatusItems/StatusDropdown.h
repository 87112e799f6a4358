#pragma once

#include <QFrame>
#include <QPointer>

#include <optional>

#include "Tallyvane/StatusItems/DropdownPlacement.h"

class QScrollArea;
class QVBoxLayout;

namespace tallyvane {

// The frameless popup that hosts one meter's dropdown content: 320 px wide, as tall as the content
// up to the room the screen leaves (beyond it the content scrolls and the popup is wider by the
// scroll bar), opened away from the panel, closed by a click elsewhere. Ctrl+, asks for the meter's
// settings.
class StatusDropdown : public QFrame {
    Q_OBJECT
public:
    explicit StatusDropdown(QWidget* parent = nullptr);

    // Takes ownership of the content; replaces any earlier content.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // Sizes the popup for its content and places it at the item (or the cursor) on that screen.
    void place(const std::optional<QRect>& itemGeometry, QPoint cursor);
    // Fits the height again after the content changed; the side next to the panel stays put.
    void refit();
    // What the last place() put the popup against.
    const DropdownPlacement::Anchor& anchor() const { return m_anchor; }
    // The height the content asks for, frame included, before any cap.
    int contentHeight() const;
    // The vertical scroll bar on the desktop; empty while the content fits.
    QRect scrollBarGeometry() const;

signals:
    void settingsRequested();
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fit();

    QScrollArea* m_scroll;
    QPointer<QWidget> m_content;
    DropdownPlacement::Anchor m_anchor;
};

} // namespace tallyvane
