#include "Tallyvane/Kit/LineCappedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

namespace tallyvane {

LineCappedLabel::LineCappedLabel(int maxLines, QWidget* parent)
    : QLabel(parent)
    , m_maxLines(std::max(maxLines, 1))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void LineCappedLabel::setFullText(const QString& text)
{
    if (text == m_full)
        return;
    m_full = text;
    m_fits.clear();
    cap();
    updateGeometry();
}

QStringList LineCappedLabel::cappedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    width = std::max(width, 1);
    // A line break of the text starts a new line, as the label would show it.
    QString broken = text;
    broken.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(broken, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int restStart = -1;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            restStart = line.textStart();
            break;
        }
        lines.append(broken.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (restStart >= 0) {
        // The last line takes the rest of the text, cut to the width when it does not fit.
        const QString rest = broken.mid(restStart).simplified();
        lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
    }
    return lines;
}

const LineCappedLabel::Fit& LineCappedLabel::fitAt(int inner) const
{
    inner = std::max(inner, 1);
    if (const auto known = m_fits.find(inner); known != m_fits.end())
        return known->second;
    if (m_fits.size() >= 16)
        m_fits.clear();
    Fit fit { cappedLines(m_full, font(), inner, m_maxLines).join(QLatin1Char('\n')) };
    // Measured as the label lays out its text, so the lines shown are never cut.
    fit.height = fontMetrics().boundingRect(QRect(0, 0, inner, 100'000), Qt::TextWordWrap, fit.shown).height();
    return m_fits.emplace(inner, std::move(fit)).first->second;
}

int LineCappedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return fitAt(width - margins.left() - margins.right()).height + margins.top() + margins.bottom();
}

void LineCappedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    cap();
}

void LineCappedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_fits.clear();
        cap();
    }
}

void LineCappedLabel::cap()
{
    // Before a layout gave it its width, the whole text stands, wrapped by the label.
    const QString shown = testAttribute(Qt::WA_Resized) ? fitAt(contentsRect().width()).shown : m_full;
    if (shown != text())
        setText(shown);
}

} // namespace tallyvane
