#include "Tallyvane/Charts/TextStyles.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

namespace tallyvane::TextStyles {

namespace {

void setTextColour(QWidget& widget, const QColor& textColor)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, textColor);
    palette.setColor(QPalette::ButtonText, textColor);
    palette.setColor(QPalette::Text, textColor);
    widget.setPalette(palette);
}

// Sets its widget's text colour again when the application palette changes.
class TextColourFollower : public QObject {
public:
    TextColourFollower(QWidget& widget, std::function<QColor()> colour)
        : QObject(&widget)
        , m_widget(widget)
        , m_colour(std::move(colour))
    {
        widget.installEventFilter(this);
    }

    void follow(std::function<QColor()> colour)
    {
        m_colour = std::move(colour);
        setTextColour(m_widget, m_colour());
    }

    static TextColourFollower* of(const QWidget& widget)
    {
        for (QObject* child : widget.children())
            if (auto* follower = dynamic_cast<TextColourFollower*>(child))
                return follower;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt resolves a widget's palette against the new one and tells it with a palette change;
        // setting the same colour again changes nothing and sends none.
        if (watched == &m_widget
            && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange))
            setTextColour(m_widget, m_colour());
        return false;
    }

private:
    QWidget& m_widget;
    std::function<QColor()> m_colour;
};

} // namespace

QFont font(TextStyle style, QFont::Weight weight)
{
    QFont result = QApplication::font();
    const qreal base = result.pointSizeF() > 0 ? result.pointSizeF() : 10;
    // The smallest size the styles shrink to; only the second caption goes below it.
    constexpr qreal kSmallest = 7;
    qreal size = base;
    switch (style) {
    case TextStyle::body:
        break;
    case TextStyle::callout:
        size = base - 1;
        break;
    case TextStyle::subheadline:
        size = base - 1.5;
        break;
    case TextStyle::caption:
        size = base - 2;
        break;
    case TextStyle::caption2:
        // Text is drawn at whole pixel sizes, so half a point below the caption (6.5 against 7
        // points) would round to the caption's own 9 pixels at 96 dpi, the usual desktop
        // resolution. Three quarters of a point is one pixel there: always visibly smaller, and on
        // the smallest desktop fonts still 8 pixels high, as small as text stays readable.
        size = std::max(base - 2, kSmallest) - 0.75;
        break;
    case TextStyle::headline:
        weight = std::max(weight, QFont::Bold);
        break;
    case TextStyle::title2:
        size = base + 4;
        break;
    case TextStyle::title3:
        size = base + 2;
        break;
    }
    result.setPointSizeF(style == TextStyle::caption2 ? size : std::max(size, kSmallest));
    result.setWeight(weight);
    return result;
}

QColor color(Tone tone)
{
    QColor text = QApplication::palette().color(QPalette::WindowText);
    switch (tone) {
    case Tone::primary:
        break;
    case Tone::secondary:
        text.setAlphaF(0.55f);
        break;
    case Tone::tertiary:
        text.setAlphaF(0.3f);
        break;
    }
    return text;
}

QColor color(Tone tone, double opacity)
{
    QColor faded = color(tone);
    faded.setAlphaF(float(faded.alphaF() * opacity));
    return faded;
}

void apply(QWidget& widget, TextStyle style, Tone tone, QFont::Weight weight)
{
    widget.setFont(font(style, weight));
    applyColor(widget, tone);
}

void applyColor(QWidget& widget, std::function<QColor()> colour)
{
    if (auto* follower = TextColourFollower::of(widget))
        follower->follow(std::move(colour));
    else
        (new TextColourFollower(widget, {}))->follow(std::move(colour));
}

void applyColor(QWidget& widget, Tone tone)
{
    applyColor(widget, [tone] { return color(tone); });
}

void applyColor(QWidget& widget, const NamedColor& colour)
{
    applyColor(widget, [colour] { return colour.resolve(); });
}

void applyColor(QWidget& widget, SystemColor colour)
{
    applyColor(widget, [colour] { return systemColor(colour); });
}

void applyColor(QWidget& widget, QPalette::ColorRole role)
{
    applyColor(widget, [role] { return QApplication::palette().color(role); });
}

void applyColor(QWidget& widget, const QColor& textColor)
{
    delete TextColourFollower::of(widget);
    setTextColour(widget, textColor);
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* styledLabel(const std::string& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight)
{
    auto* label = plainLabel(QString::fromStdString(text), parent);
    apply(*label, style, tone, weight);
    return label;
}

QString plainToolTip(const QString& text)
{
    // Only text that Qt would take for markup is escaped; any other is shown as it is already.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QString plainButtonText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace tallyvane::TextStyles
