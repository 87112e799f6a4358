#pragma once

#include <QLabel>
#include <QWidgetItem>

#include <optional>
#include <tuple>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "WeatherCore/WeatherCondition.h"

namespace tallyvane {

// A condition icon at its full size: it takes a square in its host, and a storm's bolt reaches
// below that square rather than the whole drawing shrinking to fit. Drawn again only when the
// condition, daylight, appearance or pixel ratio changes; the ratio is that of what the label is painted on, so
// a view drawn into a picture of twice its screen's ratio, or moved to another screen, shows the icon
// as sharp as its text. The room below comes one of two ways: a host that
// stacks things under the icon lets it `holdReach`, so they start under the bolt; a row places it
// with a `ReachingIconItem`, whose widget then reaches over the row's space below it.
class ConditionIconLabel : public QLabel {
public:
    explicit ConditionIconLabel(int side, QWidget* parent = nullptr);

    int side() const { return m_side; }
    // How far a storm's bolt reaches below the square, in whole points; kept whatever is shown, so
    // the host's layout stays put when the condition changes.
    int reach() const { return reach(m_side); }
    // The same for an icon of `side`, for a host that lays out room before the icon exists.
    static int reach(int side);
    // The drawing every icon of `side` shares for the condition at `pixelRatio`, in the colours of
    // the current appearance, taller than the square by the reach.
    static QPixmap drawing(WeatherCondition condition, bool isDaylight, int side, qreal pixelRatio);
    // The label's own height takes in the reach.
    void holdReach();
    // For an icon that only decorates: assistive technology is not told the condition it shows.
    void leaveUnnamed();

    void set(WeatherCondition condition, bool isDaylight, qreal pixelRatio);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_side;
    bool m_holdsReach = false;
    bool m_named = true;
    std::optional<std::tuple<WeatherCondition, bool, qreal, Appearance>> m_drawn;
    // The label's own painting draws its pixmap at the screen's ratio, however many pixels it has.
    QPixmap m_shown;
};

// Places an icon's square in its cell and lets the widget reach below it by `reach`, above its
// neighbours (which paint no background there), as far as its parent's edge allows. The icon lets
// the pointer through, so the space it reaches over stays the neighbours'. The icon must already
// be a child of the layout's widget.
class ReachingIconItem : public QWidgetItem {
public:
    explicit ReachingIconItem(ConditionIconLabel* icon, Qt::Alignment alignment = {});
    void setGeometry(const QRect& rect) override;
};

} // namespace tallyvane
