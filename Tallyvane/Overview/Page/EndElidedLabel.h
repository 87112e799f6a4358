#pragma once

#include <QLabel>

namespace tallyvane {

// Plain text on one line that ends in "…" where its row is too narrow for it; the full text is its
// tooltip. It asks for its whole width and takes down to nothing.
class EndElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit EndElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_full;
};

} // namespace tallyvane
