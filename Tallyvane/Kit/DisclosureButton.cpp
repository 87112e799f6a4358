#include "Tallyvane/Kit/DisclosureButton.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace tallyvane {

namespace {

// Space between the title's text and the chevron's stroke.
constexpr int kChevronGap = 4;

// Qt's button interface has no value; ours gives the disclosure state.
class DisclosureAccessible : public QAccessibleWidget {
public:
    explicit DisclosureAccessible(DisclosureButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }
    QString text(QAccessible::Text kind) const override
    {
        const auto* button = static_cast<const DisclosureButton*>(widget());
        if (kind == QAccessible::Value)
            return button->accessibleValue();
        if (kind == QAccessible::Name)
            return button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        auto state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = static_cast<const DisclosureButton*>(widget())->isExpanded();
        state.collapsed = !state.expanded;
        return state;
    }
};

QAccessibleInterface* disclosureFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("tallyvane::DisclosureButton") && object && object->isWidgetType())
        return new DisclosureAccessible(static_cast<DisclosureButton*>(object));
    return nullptr;
}

} // namespace

DisclosureButton::DisclosureButton(const QString& title, QWidget* parent)
    : QToolButton(parent)
    , m_collapsed(title)
    , m_expanded(title)
{
    static const bool installed = [] {
        QAccessible::installFactory(disclosureFactory);
        return true;
    }();
    (void)installed;
    setCheckable(true);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Never wider than its title, narrower when a layout must: the title then shortens.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::toggled, this, [this](bool expanded) {
        showState();
        QAccessibleValueChangeEvent event(this, accessibleValue());
        QAccessible::updateAccessibility(&event);
        emit expandedChanged(expanded);
    });
    showState();
}

void DisclosureButton::setTitles(const QString& collapsed, const QString& expanded, bool chevron)
{
    m_collapsed = collapsed;
    m_expanded = expanded;
    m_chevron = chevron;
    showState();
}

int DisclosureButton::chevronSize() const
{
    return m_chevron ? std::max(8, fontMetrics().height() * 3 / 5) : 0;
}

QIcon DisclosureButton::themedChevron() const
{
    return QIcon::fromTheme(isExpanded() ? QStringLiteral("pan-up-symbolic") : QStringLiteral("pan-down-symbolic"),
        QIcon::fromTheme(isExpanded() ? QStringLiteral("go-up") : QStringLiteral("go-down")));
}

int DisclosureButton::chevronInset() const
{
    const int side = chevronSize();
    const QIcon themed = themedChevron();
    if (themed.isNull())
        return int(side * 0.15 - std::max(1.2, side / 7.0) / 2);
    const QImage drawn = themed.pixmap(QSize(side, side), 1.0).toImage();
    const int left = (side - int(drawn.deviceIndependentSize().width())) / 2;
    for (int x = 0; x < drawn.width(); ++x)
        for (int y = 0; y < drawn.height(); ++y)
            if (drawn.pixelColor(x, y).alpha() > 64)
                return left + x;
    return 0;
}

int DisclosureButton::chevronSpan() const
{
    if (!m_chevron)
        return 0;
    // The frame pads the title on its right; the chevron's stroke starts the gap after the text,
    // not after that padding and the empty edge of the symbol's box.
    const int titlePadding = frameSpare() - frameSpare() / 2;
    return std::max(0, kChevronGap - titlePadding - chevronInset() + chevronSize());
}

void DisclosureButton::setWrapsTitle(bool wraps)
{
    m_wraps = wraps;
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    updateGeometry();
}

int DisclosureButton::frameSpare() const
{
    return std::max(0, QToolButton::sizeHint().width() - fontMetrics().horizontalAdvance(text()));
}

int DisclosureButton::titleWidth() const
{
    // The title's true width, rounded up: whole-pixel advances may fall short of it by a pixel,
    // and a title measured short is drawn cut ("Hide deta…") though its row has room.
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
}

QSize DisclosureButton::sizeHint() const
{
    const QSize hint = QToolButton::sizeHint();
    const int width = std::max(hint.width(), frameSpare() + titleWidth());
    return { width + chevronSpan(), hint.height() };
}

QSize DisclosureButton::minimumSizeHint() const
{
    // A long title shortens with an ellipsis, or wraps down to its longest word, rather than
    // widen what holds the button.
    int least = fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) * 3;
    if (m_wraps)
        for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            least = std::max(least, int(std::ceil(QFontMetricsF(font()).horizontalAdvance(word))));
    const int chevron = chevronSpan();
    return { std::min(sizeHint().width(), frameSpare() + least + chevron), sizeHint().height() };
}

int DisclosureButton::heightForWidth(int width) const
{
    const int chevron = chevronSpan();
    const int lines = int(shownTitle(std::max(0, width - chevron - frameSpare())).count(QLatin1Char('\n'))) + 1;
    return QToolButton::sizeHint().height() + (lines - 1) * fontMetrics().lineSpacing();
}

QString DisclosureButton::shownTitle(int room) const
{
    if (room >= titleWidth())
        return text();
    if (!m_wraps)
        return fontMetrics().elidedText(text(), Qt::ElideRight, room);
    // Word by word, a line break wherever the next word would pass the room.
    const QFontMetricsF metrics(font());
    QStringList lines;
    for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = lines.isEmpty() ? word : lines.back() + QLatin1Char(' ') + word;
        if (!lines.isEmpty() && std::ceil(metrics.horizontalAdvance(longer)) <= room)
            lines.back() = longer;
        else
            lines << word;
    }
    return lines.join(QLatin1Char('\n'));
}

void DisclosureButton::paintEvent(QPaintEvent*)
{
    // Open or closed, the button stays borderless: only a press may draw it sunken, as with any
    // flat button. The checked state is the disclosure's, not a latched look.
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.state &= ~QStyle::State_On;
    if (!isDown())
        option.state &= ~QStyle::State_Sunken;
    const int chevron = chevronSpan();
    const int room = std::max(0, width() - chevron - frameSpare());
    option.text = shownTitle(room);
    QStylePainter painter(this);
    if (m_chevron) {
        // The title keeps its own width (its widest line); the chevron follows it.
        int drawn = 0;
        for (const QString& line : option.text.split(QLatin1Char('\n')))
            drawn = std::max(drawn, int(std::ceil(QFontMetricsF(font()).horizontalAdvance(line))));
        option.rect.setWidth(std::max(0, std::min(width() - chevron, frameSpare() + drawn)));
    }
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    if (m_chevron)
        drawChevron(
            painter, QRect(option.rect.right() + 1 + chevronSpan() - chevronSize(), 0, chevronSize(), height()));
}

void DisclosureButton::drawChevron(QPainter& painter, const QRect& column) const
{
    const int side = chevronSize();
    const QRect box(column.left(), column.top() + (column.height() - side) / 2, side, side);
    const QIcon themed = themedChevron();
    const QColor ink = palette().color(QPalette::ButtonText);
    if (!themed.isNull()) {
        // A theme's symbolic icon comes in its own dark grey, lost on a dark window: its shape is
        // kept and drawn in the title's colour.
        QImage tinted = themed.pixmap(box.size(), painter.device()->devicePixelRatioF())
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&tinted);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), ink);
        tint.end();
        const QSizeF shown = tinted.deviceIndependentSize();
        painter.drawImage(
            QPointF(box.x() + (box.width() - shown.width()) / 2, box.y() + (box.height() - shown.height()) / 2),
            tinted);
        return;
    }
    // Our own chevron of the same shape where the icon theme has none.
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, std::max(1.2, side / 7.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const QRectF inner = QRectF(box).adjusted(side * 0.15, side * 0.3, -side * 0.15, -side * 0.3);
    QPainterPath path;
    if (isExpanded()) {
        path.moveTo(inner.left(), inner.bottom());
        path.lineTo(inner.center().x(), inner.top());
        path.lineTo(inner.right(), inner.bottom());
    } else {
        path.moveTo(inner.left(), inner.top());
        path.lineTo(inner.center().x(), inner.bottom());
        path.lineTo(inner.right(), inner.top());
    }
    painter.drawPath(path);
}

void DisclosureButton::showState()
{
    setText(isExpanded() ? m_expanded : m_collapsed);
    updateGeometry();
    update();
}

} // namespace tallyvane
