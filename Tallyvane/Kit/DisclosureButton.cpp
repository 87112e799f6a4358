#include "Tallyvane/Kit/DisclosureButton.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace tallyvane {

namespace {

// Space between the title and the chevron.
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

QSize DisclosureButton::sizeHint() const
{
    const QSize hint = QToolButton::sizeHint();
    return m_chevron ? QSize(hint.width() + kChevronGap + chevronSize(), hint.height()) : hint;
}

QSize DisclosureButton::minimumSizeHint() const
{
    // A long title shortens with an ellipsis rather than widen what holds the button.
    const int ellipsis = fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) * 3;
    const int spare = QToolButton::sizeHint().width() - fontMetrics().horizontalAdvance(text());
    const int chevron = m_chevron ? kChevronGap + chevronSize() : 0;
    return { std::min(sizeHint().width(), std::max(0, spare) + ellipsis + chevron), sizeHint().height() };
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
    const int chevron = m_chevron ? kChevronGap + chevronSize() : 0;
    const int spare = QToolButton::sizeHint().width() - fontMetrics().horizontalAdvance(text());
    const int room = std::max(0, width() - chevron - std::max(0, spare));
    option.text = fontMetrics().elidedText(text(), Qt::ElideRight, room);
    QStylePainter painter(this);
    if (m_chevron) {
        // The title keeps its hinted width; the chevron follows it.
        const int titleWidth = std::min(width() - chevron, QToolButton::sizeHint().width());
        option.rect.setWidth(std::max(0, titleWidth));
    }
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    if (m_chevron)
        drawChevron(painter, QRect(option.rect.right() + 1 + kChevronGap, 0, chevronSize(), height()));
}

void DisclosureButton::drawChevron(QPainter& painter, const QRect& column) const
{
    const int side = chevronSize();
    const QRect box(column.left(), column.top() + (column.height() - side) / 2, side, side);
    const QIcon themed
        = QIcon::fromTheme(isExpanded() ? QStringLiteral("pan-up-symbolic") : QStringLiteral("pan-down-symbolic"),
            QIcon::fromTheme(isExpanded() ? QStringLiteral("go-up") : QStringLiteral("go-down")));
    if (!themed.isNull()) {
        themed.paint(&painter, box);
        return;
    }
    // Our own chevron of the same shape where the icon theme has none.
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::ButtonText), std::max(1.2, side / 7.0));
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
