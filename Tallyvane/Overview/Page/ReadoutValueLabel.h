#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <utility>
#include <vector>

namespace tallyvane {

// A readout's value or note: wrapped onto at most two lines, shrunk down to the smallest scale of
// its font (85 % for a value, none for a note) when two lines at full size are not enough, and
// cut with an ellipsis at the end of the second line only below that.
class ReadoutValueLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSmallestScale = 0.85;

    struct Fit {
        QFont font;
        QStringList lines; // one or two
    };
    // The largest size, in steps of 5 % down to `smallestScale`, at which `text` wraps into two
    // lines of `width`; at the smallest the second line is cut to fit.
    static Fit fit(const QString& text, const QFont& font, int width, double smallestScale = kSmallestScale);

    explicit ReadoutValueLabel(const QString& text, QWidget* parent = nullptr, double smallestScale = kSmallestScale);
    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The text's fit at this width in the label's font. A layout settling asks the same few widths
    // again and again, and each fit lays the text out up to four times: the last few are kept until
    // the text or the font changes.
    const Fit& fitted(int width) const;

    QString m_text;
    double m_smallestScale;
    mutable std::vector<std::pair<int, Fit>> m_fits;
};

} // namespace tallyvane
