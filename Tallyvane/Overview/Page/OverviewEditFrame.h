#pragma once

#include <functional>

#include <QWidget>

#include "Tallyvane/Overview/Page/OverviewLayout.h"

namespace tallyvane {

// A section of the overview in edit mode: the card (faded when hidden) under a dashed outline,
// with its move-earlier, move-later and hide/show buttons at the top right, in a band above the
// card so they cover none of it.
class OverviewEditFrame : public QWidget {
    Q_OBJECT
public:
    struct Controls {
        std::function<void(OverviewCard, int step)> move;
        std::function<void(OverviewCard)> toggleHidden;
    };

    OverviewEditFrame(
        QWidget* card, OverviewCard which, bool hidden, const Controls& controls, QWidget* parent = nullptr);

    // How far edit mode has come in, 0 to 1 (a spring may pass 1 or 0 a little): the outline and
    // the controls fade with it, a hidden card along the way set by aim().
    void setPresence(double presence);
    double presence() const { return m_presence; }
    // Where a hidden card heads from how it is drawn now: to 40 % as the presence runs to 1 (coming
    // in, the way a new frame starts), or to nothing as it runs to 0 (going out).
    void aim(bool comingIn);
    QWidget* card() const { return m_card; }
    // Draws a widget at an opacity below 1, or plainly at 1.
    static void fade(QWidget& widget, double opacity);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_card;
    bool m_hidden;
    QWidget* m_buttons;
    QWidget* m_outline;
    double m_presence = 1;
    // The hidden card's opacity runs linearly in the presence from one stop to the other.
    struct FadeStop {
        double presence;
        double opacity;
    };
    FadeStop m_fadeFrom;
    FadeStop m_fadeTo;
    double hiddenOpacity() const;
};

} // namespace tallyvane
