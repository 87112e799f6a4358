#pragma once

#include <QIcon>
#include <QToolButton>

class QPainter;

namespace tallyvane {

// A flat text button that shows or hides a part of a view. Assistive technology reads its state as
// the value "Expanded" or "Collapsed"; the title may change with the state (`setTitles`).
class DisclosureButton : public QToolButton {
    Q_OBJECT
public:
    explicit DisclosureButton(const QString& title, QWidget* parent = nullptr);

    // Titles for the two states; a chevron after the title when `chevron` is set. A title wider
    // than the button ends in an ellipsis, or runs onto more lines once `setWrapsTitle` is on.
    void setTitles(const QString& collapsed, const QString& expanded, bool chevron = false);
    void setWrapsTitle(bool wraps);
    bool isExpanded() const { return isChecked(); }
    void setExpanded(bool expanded) { setChecked(expanded); }
    QString accessibleValue() const { return isExpanded() ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wraps; }
    int heightForWidth(int width) const override;

signals:
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showState();
    int chevronSize() const;
    QIcon themedChevron() const;
    // Where the chevron's stroke starts in its box, and the width it adds after the title's frame.
    int chevronInset() const;
    int chevronSpan() const;
    // What the button draws besides its title (margins, symbol), and the title's own width.
    int frameSpare() const;
    int titleWidth() const;
    // The title as drawn in `room`: whole, broken at its spaces, or ended in an ellipsis.
    QString shownTitle(int room) const;
    void drawChevron(QPainter& painter, const QRect& column) const;

    QString m_collapsed;
    QString m_expanded;
    bool m_chevron = false;
    bool m_wraps = false;
};

} // namespace tallyvane
