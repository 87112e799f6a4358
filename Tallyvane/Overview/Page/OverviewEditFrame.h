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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_buttons;
    QWidget* m_outline;
};

} // namespace tallyvane
