#pragma once

#include <QLabel>

#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

// Plain text on one line, cut with "…" where its row is too narrow for it: at the end for a title,
// in the middle for a path or a name whose last part tells it apart. The full text is its tooltip.
// It asks for its whole width and takes down to nothing; a row that must not widen for a long text
// gives it an Ignored horizontal policy.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode, const QString& text = QString(), QWidget* parent = nullptr);
    // A text cut at its end in a row that must not widen for it (Ignored horizontally), in `style`
    // and `tone`, named `name` for tests and assistive tools.
    static ElidedLabel* inRow(const QString& text, TextStyle style, ::tallyvane::Tone tone, const QString& name, QWidget* parent,
        QFont::Weight weight = QFont::Normal);

    void setFullText(const QString& text);
    // Before cutting, shrink the text down to `scale` of the font it has now (set the font first).
    void setSmallestScale(double scale);
    const QString& fullText() const { return m_full; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QFont wholeFont() const { return m_smallestScale < 1 ? m_base : font(); }
    int wholeHeight() const;

    Qt::TextElideMode m_mode;
    QString m_full;
    QFont m_base;
    double m_smallestScale = 1;
};

} // namespace tallyvane
