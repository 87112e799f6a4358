#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"

#include <QPainter>
#include <QStyle>

#include <cmath>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"

namespace tallyvane {

ConditionIconLabel::ConditionIconLabel(int side, QWidget* parent)
    : QLabel(parent)
    , m_side(side)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int ConditionIconLabel::reach(int side)
{
    return int(std::ceil(side * WeatherConditionIcon::overhang(WeatherCondition::thunderstorm)));
}

void ConditionIconLabel::holdReach()
{
    m_holdsReach = true;
    updateGeometry();
}

void ConditionIconLabel::leaveUnnamed()
{
    m_named = false;
    setAccessibleName({});
}

void ConditionIconLabel::set(WeatherCondition condition, bool isDaylight, qreal pixelRatio)
{
    const auto key = std::tuple(condition, isDaylight, pixelRatio, currentAppearance());
    if (m_drawn == key)
        return;
    m_drawn = key;
    WeatherConditionIcon::showOn(*this, condition, m_side, WeatherConditionIconStyle::rich(), isDaylight, pixelRatio,
        WeatherConditionIcon::IconFit::reaching);
    if (!m_named)
        setAccessibleName({});
    m_shown = pixmap();
}

void ConditionIconLabel::paintEvent(QPaintEvent*)
{
    // A view drawn into an image (`render`) paints on that image, whose ratio may not be the screen's.
    const QPaintDevice* target = redirected(nullptr);
    const qreal ratio = target ? target->devicePixelRatioF() : devicePixelRatioF();
    // The icon's colours are the appearance's: a switch of the desktop draws it again.
    if (m_drawn && (std::get<2>(*m_drawn) != ratio || std::get<3>(*m_drawn) != currentAppearance()))
        set(std::get<0>(*m_drawn), std::get<1>(*m_drawn), ratio);
    QPainter painter(this);
    style()->drawItemPixmap(&painter, contentsRect(), int(alignment()), m_shown);
}

QSize ConditionIconLabel::sizeHint() const
{
    return { m_side, m_side + (m_holdsReach ? reach() : 0) };
}

ReachingIconItem::ReachingIconItem(ConditionIconLabel* icon, Qt::Alignment alignment)
    : QWidgetItem(icon)
{
    setAlignment(alignment);
}

void ReachingIconItem::setGeometry(const QRect& rect)
{
    QWidgetItem::setGeometry(rect);
    auto* icon = static_cast<ConditionIconLabel*>(widget());
    icon->setGeometry(icon->geometry().adjusted(0, 0, 0, icon->reach()));
    icon->raise();
}

} // namespace tallyvane
