#pragma once

#include <QColor>
#include <QWidget>

#include "Tallyvane/Overview/OverviewBriefing.h"

namespace tallyvane {

// A tone as a small dot and its word: red "Act", orange "Watch", green "Normal" (plain alike).
class StateTag : public QWidget {
    Q_OBJECT
public:
    explicit StateTag(OverviewBriefing::Tone tone, QWidget* parent = nullptr);
    OverviewBriefing::Tone tone() const { return m_tone; }
    void setTone(OverviewBriefing::Tone tone);

    // The dot's colour; the word is red or orange with it, else the secondary text colour.
    static QColor dotColor(OverviewBriefing::Tone tone);
    static QColor wordColor(OverviewBriefing::Tone tone);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OverviewBriefing::Tone m_tone;
};

} // namespace tallyvane
