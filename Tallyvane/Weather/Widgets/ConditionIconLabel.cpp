#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"

#include <QPainter>
#include <QStyle>

#include <cmath>
#include <map>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"

namespace tallyvane {

namespace {

// Labels of one size, ratio and appearance share each condition's drawing: a dropdown shows 24
// hours and ten days in a handful of conditions, and each drawing is dear (gradients, shadows).
QPixmap sharedDrawing(WeatherCondition condition, bool isDaylight, int side, qreal pixelRatio, Appearance appearance)
{
    using Key = std::tuple<WeatherCondition, bool, int, qint64, Appearance>;
    static std::map<Key, QPixmap> drawn;
    const Key key { condition, isDaylight, side, std::llround(pixelRatio * 64), appearance };
    if (const auto found = drawn.find(key); found != drawn.end())
        return found->second;
    if (drawn.size() >= 48)
        drawn.clear();
    return drawn
        .emplace(key,
            QPixmap::fromImage(WeatherConditionIcon::reachingImage(
                condition, side, WeatherConditionIconStyle::rich(), isDaylight, pixelRatio)))
        .first->second;
}

} // namespace

ConditionIconLabel::ConditionIconLabel(int side, QWidget* parent)
    : QLabel(parent)
    , m_side(side)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPixmap ConditionIconLabel::drawing(WeatherCondition condition, bool isDaylight, int side, qreal pixelRatio)
{
    return sharedDrawing(condition, isDaylight, side, pixelRatio, currentAppearance());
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
    m_shown = sharedDrawing(condition, isDaylight, m_side, pixelRatio, std::get<3>(key));
    setPixmap(m_shown);
    const auto name = title(condition);
    setAccessibleName(m_named ? QString::fromUtf8(name.data(), qsizetype(name.size())) : QString());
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
