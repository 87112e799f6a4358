/*
 * Wraps a card in a frame that adds an outline and three buttons, and fades them as edit mode
 * comes and goes. The constructor takes the card as a child and reserves the band for the buttons;
 * resizeEvent then places the buttons and the outline, which no layout manages. A caller starts a
 * transition with aim() and drives it with setPresence(), which passes the progress to the
 * outline, the buttons and, if hidden, the card. Button clicks go back to the owner through the
 * Controls callbacks.
 */
#include "Tallyvane/Overview/Page/OverviewEditFrame.h"

#include <algorithm>
#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

namespace {

// With controls 24 pixels tall, the card's top margin comes to 10 + 24 + 4 = 38.
constexpr int kControlInset = 10; // of the controls from the outline
constexpr int kControlGap = 4; // between the controls' band and the card
constexpr double kHiddenOpacity = 0.4;
// Presence spans shorter than this count as zero, so hiddenOpacity() never divides by one.
constexpr double kFadeStopNear = 1e-9;

// The dashed accent outline drawn over the whole section; it lets every click through.
class DashedOutline : public QWidget {
public:
    explicit DashedOutline(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setStrength(double strength)
    {
        m_strength = strength;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor accent = palette().color(QPalette::Highlight);
        // The strength must lie in 0 to 1, which setPresence() ensures by clamping; 0.5 gives an
        // alpha of 0.35.
        accent.setAlphaF(static_cast<float>(0.7 * m_strength));
        QPen pen(accent, 1.5);
        // Qt measures dash patterns in pen widths, so dividing by 1.5 gives dashes of 5 pixels and
        // gaps of 4.
        pen.setDashPattern({ 5 / 1.5, 4 / 1.5 });
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The inset is half the pen width, which keeps the whole stroke inside the widget instead
        // of clipping its outer half.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    }

private:
    double m_strength = 1;
};

QToolButton* controlButton(std::string_view symbol, const QString& help, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    Symbols::showIcon(*button, std::string(symbol));
    button->setToolTip(TextStyles::plainToolTip(help));
    button->setAccessibleName(help);
    button->setAutoRaise(false);
    return button;
}

} // namespace

// The initial fade stops run from plain at presence 0 to 40 % at 1. As the presence starts at 1,
// they agree with the opacity a hidden card is given here, even before aim() is called.
OverviewEditFrame::OverviewEditFrame(
    QWidget* card, OverviewCard which, bool hidden, const Controls& controls, QWidget* parent)
    : QWidget(parent)
    , m_card(card)
    , m_hidden(hidden)
    , m_buttons(new QWidget(this))
    , m_outline(new DashedOutline(this))
    , m_fadeFrom { 0, 1 }
    , m_fadeTo { 1, kHiddenOpacity }
{
    auto* layout = new QVBoxLayout(this);
    card->setParent(this);
    layout->addWidget(card);
    if (hidden)
        fade(*card, kHiddenOpacity);

    const auto title = QString::fromUtf8(OverviewCards::title(which));
    auto* row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* earlier = controlButton("arrow.up", QStringLiteral("Move %1 earlier").arg(title), m_buttons);
    auto* later = controlButton("arrow.down", QStringLiteral("Move %1 later").arg(title), m_buttons);
    auto* visibility = controlButton(hidden ? "eye" : "eye.slash",
        (hidden ? QStringLiteral("Show %1") : QStringLiteral("Hide %1")).arg(title), m_buttons);
    row->addWidget(earlier);
    row->addWidget(later);
    row->addWidget(visibility);
    // The handlers rebuild the page, which deletes this frame: run them after the click returns.
    const auto later_
        = [this](std::function<void()> run) { QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection); };
    // Each handler captures its own copy of the callbacks, since the reference passed in may be
    // gone by the time of a click. A queued call has this frame as its context, so it is dropped
    // if the frame is deleted first.
    connect(earlier, &QToolButton::clicked, this, [=] { later_([=] { controls.move(which, -1); }); });
    connect(later, &QToolButton::clicked, this, [=] { later_([=] { controls.move(which, +1); }); });
    connect(visibility, &QToolButton::clicked, this, [=] { later_([=] { controls.toggleHidden(which); }); });
    // The controls get a band of their own above the card: laid over it they covered the card's
    // header and its "Open" link.
    layout->setContentsMargins(0, kControlInset + m_buttons->sizeHint().height() + kControlGap, 0, 0);
    // The card became a child after the outline and the buttons and so lies above them; raising
    // the outline first and the buttons second puts the buttons on top.
    m_outline->raise();
    m_buttons->raise();
}

void OverviewEditFrame::fade(QWidget& widget, double opacity)
{
    // Null both without an effect and with one of another kind; below full opacity, setting the
    // new effect then replaces and deletes the old one.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
    // Fully opaque needs no effect: it would draw the widget through an offscreen image.
    if (opacity >= 1) {
        if (effect)
            widget.setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&widget);
        widget.setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

void OverviewEditFrame::setPresence(double presence)
{
    m_presence = presence;
    const double shown = std::clamp(presence, 0.0, 1.0);
    // The cast holds because the constructor creates m_outline as a DashedOutline; the header
    // knows it only as a QWidget.
    static_cast<DashedOutline*>(m_outline)->setStrength(shown);
    fade(*m_buttons, shown);
    if (m_hidden)
        fade(*m_card, hiddenOpacity());
}

void OverviewEditFrame::aim(bool comingIn)
{
    // Read before m_fadeTo changes, since hiddenOpacity() still needs the old stops. Turning back
    // at presence 0.5 on the way in starts from opacity 0.7; at presence 0.25 on the way out the
    // card is then at 0.35.
    m_fadeFrom = { m_presence, hiddenOpacity() };
    m_fadeTo = comingIn ? FadeStop { 1, kHiddenOpacity } : FadeStop { 0, 0 };
}

double OverviewEditFrame::hiddenOpacity() const
{
    const double span = m_fadeTo.presence - m_fadeFrom.presence;
    // Happens when aim() is called with the presence already at its goal, such as coming in at 1.
    if (std::abs(span) < kFadeStopNear)
        return m_fadeTo.opacity;
    // The clamp holds the card at a stop's opacity when a spring carries the presence past it.
    const double along = std::clamp((m_presence - m_fadeFrom.presence) / span, 0.0, 1.0);
    return m_fadeFrom.opacity + (m_fadeTo.opacity - m_fadeFrom.opacity) * along;
}

void OverviewEditFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_outline->setGeometry(rect());
    const QSize buttons = m_buttons->sizeHint();
    m_buttons->setGeometry(width() - kControlInset - buttons.width(), kControlInset, buttons.width(), buttons.height());
}

} // namespace tallyvane
