#pragma once

#include <QLabel>
#include <QStringList>

#include <map>

namespace tallyvane {

// Plain text wrapped at word boundaries onto at most `maxLines` lines; when it needs more, the last
// line shown ends with "…". Its height for a width is that of the lines it shows there.
class LineCappedLabel : public QLabel {
    Q_OBJECT
public:
    explicit LineCappedLabel(int maxLines, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }

    // `text` as shown `width` wide at `font`: its lines, the last one cut with "…" when more
    // than `maxLines` would be needed.
    static QStringList cappedLines(const QString& text, const QFont& font, int width, int maxLines);

    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The lines shown and their height at an inner width.
    struct Fit {
        QString shown;
        int height = 0;
    };
    const Fit& fitAt(int inner) const;
    void cap();

    int m_maxLines;
    QString m_full;
    // A layout asks for the height at the same few widths many times while it settles, and each
    // answer lays out the text twice: kept until the text or the font changes.
    mutable std::map<int, Fit> m_fits;
};

} // namespace tallyvane
