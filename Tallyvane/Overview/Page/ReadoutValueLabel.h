#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

namespace tallyvane {

// A readout's value: wrapped onto at most two lines, shrunk down to 85 % of its font when two
// lines at full size are not enough, and cut with an ellipsis only below that.
class ReadoutValueLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSmallestScale = 0.85;

    struct Fit {
        QFont font;
        QStringList lines; // one or two
    };
    // The largest size, in steps of 5 % down to 85 %, at which `text` wraps into two lines of
    // `width`; at 85 % the second line is cut to fit.
    static Fit fit(const QString& text, const QFont& font, int width);

    ReadoutValueLabel(const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace tallyvane
