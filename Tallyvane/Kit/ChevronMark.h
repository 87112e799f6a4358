#pragma once

#include <QWidget>

#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

// The chevron of a row that opens: pointing along the row while closed, turned a quarter down about
// its centre while open. The icon theme's chevron where it has one, else our own drawing, in a text
// tone of the look it is painted in.
class ChevronMark final : public QWidget {
public:
    // `side`: the symbol's square box, which may stand beyond a narrower widget.
    ChevronMark(bool open, int side, QWidget* parent = nullptr, Tone tone = Tone::tertiary);

    bool isOpen() const { return m_open; }
    QSize sizeHint() const override { return { m_side, m_side }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_open;
    int m_side;
    Tone m_tone;
};

} // namespace tallyvane
