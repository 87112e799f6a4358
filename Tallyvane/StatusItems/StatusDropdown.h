#pragma once

#include <QFrame>
#include <QPointer>

#include <optional>

class QVBoxLayout;

namespace tallyvane {

// The frameless popup that hosts one meter's dropdown content: 320 px wide, as tall as the content
// up to the screen's cap, closed by a click elsewhere. Ctrl+, asks for the meter's settings.
class StatusDropdown : public QFrame {
    Q_OBJECT
public:
    explicit StatusDropdown(QWidget* parent = nullptr);

    // Takes ownership of the content; replaces any earlier content.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // Sizes the popup for its content and places it at the item (or the cursor) on that screen.
    void place(const std::optional<QRect>& itemGeometry, QPoint cursor);
    // Fits the height again after the content changed, keeping the position.
    void refit();

signals:
    void settingsRequested();
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    int contentHeight() const;
    std::optional<QRect> availableArea(QPoint at) const;

    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
};

} // namespace tallyvane
