#include "Tallyvane/Kit/ReadableStyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QPolygonF>
#include <QStyleOption>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "Tallyvane/Kit/ReadableAccent.h"
#include "Tallyvane/Kit/ReadableLinks.h"
#include "Tallyvane/Kit/ReadablePlaceholder.h"

namespace tallyvane {

namespace {

// The checked state in the palette's own accent, made readable.
template <class Option> Option accented(const Option& option)
{
    Option shown = option;
    for (const auto group : { QPalette::Active, QPalette::Inactive }) {
        const ReadableAccent accent = readableAccent(option.palette, group);
        shown.palette.setColor(group, QPalette::Button, accent.fill);
        shown.palette.setColor(group, QPalette::ButtonText, accent.text);
    }
    return shown;
}

bool checkedAndEnabled(const QStyleOption& option)
{
    return (option.state & QStyle::State_On) && (option.state & QStyle::State_Enabled);
}

// A small triangle pointing up or down, centred in `area`, in the header's text colour.
void drawSortArrow(const QStyleOptionHeader& header, QPainter& painter)
{
    // The header view marks ascending order "SortDown" (and descending "SortUp"), which the
    // toolkit's style draws on Linux as an arrow pointing the other way from the order. Here the
    // arrow points up for ascending order and down for descending, as a list's reader expects.
    const bool ascending = header.sortIndicator & QStyleOptionHeader::SortDown;
    const QRectF area(header.rect);
    const double half = std::min({ area.width(), area.height(), 9.0 }) / 2;
    const QPointF centre = area.center();
    const double rise = ascending ? -half / 2 : half / 2; // towards the tip
    const QPolygonF triangle { { centre.x() - half, centre.y() - rise }, { centre.x() + half, centre.y() - rise },
        { centre.x(), centre.y() + rise } };
    QColor colour = header.palette.color(QPalette::ButtonText);
    colour.setAlphaF(0.7f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(triangle);
    painter.restore();
}

// An icon that asks for its pictures only when first drawn or measured. Every tool bar makes its
// overflow button with the style's icon at once, and the toolkit's reads and decodes six image
// files for it (milliseconds at the window's first showing), while the button shows only on a
// tool bar too narrow for its actions.
class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : m_make(std::move(make))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        made().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return made().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return made().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return made().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return made().availableSizes(mode, state);
    }
    bool isNull() override { return made().isNull(); }
    QString key() const override { return QStringLiteral("TallyvaneDeferredIcon"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(m_make); }

private:
    QIcon& made()
    {
        if (!m_icon)
            m_icon = m_make();
        return *m_icon;
    }

    std::function<QIcon()> m_make;
    std::optional<QIcon> m_icon;
};

} // namespace

ReadableStyle::ReadableStyle()
    : QProxyStyle()
{
}

QIcon ReadableStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(icon, option, widget);
    // Asked again when first needed, without the option or widget: neither may live that long.
    return QIcon(new DeferredIconEngine([style = QPointer<const ReadableStyle>(this), icon] {
        return style ? style->QProxyStyle::standardIcon(icon) : QIcon();
    }));
}

void ReadableStyle::polish(QPalette& palette)
{
    QProxyStyle::polish(palette);
    palette = withReadablePlaceholder(withReadableLinks(palette));
}

void ReadableStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (element == PE_PanelButtonCommand && option && checkedAndEnabled(*option)) {
        // The fill exactly as chosen: the base style would lighten and grade it, and the label's
        // contrast was measured against this colour.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(option->palette.color(QPalette::Button));
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter->restore();
        return;
    }
    if (element == PE_IndicatorHeaderArrow && option)
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
            drawSortArrow(*header, *painter);
            return;
        }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if ((element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) || !option)
        return;
    QColor ring = option->palette.color(QPalette::WindowText);
    ring.setAlphaF(option->state & State_Enabled ? 0.5f : 0.25f);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ring, 1));
    painter->setBrush(Qt::NoBrush);
    const QRectF edge = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton)
        painter->drawEllipse(edge);
    else
        painter->drawRoundedRect(edge, 2, 2);
    painter->restore();
}

void ReadableStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (element == CE_PushButton && option && checkedAndEnabled(*option))
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            const auto shown = accented(*button);
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ReadableStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    if (control == CC_ScrollBar && option)
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            drawScrollBar(*bar, *painter, widget);
            return;
        }
    if (control == CC_ToolButton && option && checkedAndEnabled(*option))
        if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            const auto shown = accented(*button);
            QProxyStyle::drawComplexControl(control, &shown, painter, widget);
            return;
        }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void ReadableStyle::drawScrollBar(const QStyleOptionSlider& bar, QPainter& painter, const QWidget* widget) const
{
    // The toolkit draws the groove and the handle in button greys: on a dark window a light strip
    // whose handle is a shade or two apart. Here the groove and the arrows take the window's own
    // colour and the handle is the text colour at part strength, plain in any palette.
    QStyleOptionSlider groove = bar;
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        groove.palette.setColor(group, QPalette::Button, bar.palette.color(group, QPalette::Window));
    groove.subControls &= ~SC_ScrollBarSlider;
    QProxyStyle::drawComplexControl(CC_ScrollBar, &groove, &painter, widget);
    if (!(bar.subControls & SC_ScrollBarSlider) || bar.maximum <= bar.minimum)
        return;
    const QRect slider = proxy()->subControlRect(CC_ScrollBar, &bar, SC_ScrollBarSlider, widget);
    // Narrower than the groove, so it reads as a bar lying in it.
    const QRectF handle = bar.orientation == Qt::Vertical ? QRectF(slider).adjusted(2.5, 1, -2.5, -1)
                                                          : QRectF(slider).adjusted(1, 2.5, -1, -2.5);
    if (handle.isEmpty())
        return;
    const bool held = (bar.activeSubControls & SC_ScrollBarSlider) && (bar.state & (State_Sunken | State_MouseOver));
    QColor colour = bar.palette.color(QPalette::WindowText);
    colour.setAlphaF(!(bar.state & State_Enabled) ? 0.15f : held ? 0.55f : 0.38f);
    const double radius = std::min(handle.width(), handle.height()) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(handle, radius, radius);
    painter.restore();
}

} // namespace tallyvane
