#pragma once

#include <QColor>
#include <QPalette>

namespace tallyvane {

// A chosen state's fill and label. The palette's highlight under its highlighted text is often
// below 4.5:1 (a mid blue under white). On a light look the fill darkens under light text; on a
// dark look it lightens under dark text, so the chosen one also stays apart from its dark
// neighbours rather than sinking towards them.
struct ReadableAccent {
    QColor fill;
    QColor text;
};

ReadableAccent readableAccent(const QPalette& palette, QPalette::ColorGroup group);

} // namespace tallyvane
