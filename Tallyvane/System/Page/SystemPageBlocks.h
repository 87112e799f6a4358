#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <string>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/System/Page/SystemPeriod.h"

class QLabel;
class QWidget;

// Small pieces the system page's sections share.
namespace tallyvane::SystemPageBlocks {

// The rule at the time pointed at, in the chart pointed at and in those that share its time: the
// secondary colour at this opacity over its own.
inline constexpr double kSelectionRuleOpacity = 0.6;

// A plain-text label in a text style and tone, optionally of a fixed width and alignment.
QLabel* label(const std::string& text, QWidget* parent, TextStyle style = TextStyle::body, Tone tone = Tone::primary,
    QFont::Weight weight = QFont::Normal);
QLabel* cell(const std::string& text, int width, Qt::Alignment alignment, QWidget* parent,
    TextStyle style = TextStyle::body, Tone tone = Tone::primary, QFont::Weight weight = QFont::Normal);
// Sets a wrapping cell's text. A process with its share ("node 35%") keeps one line, its name
// cut with "…" before the share; another text wraps, a word too wide for the cell cut.
// The full text is then the tooltip.
void setWrappedText(QLabel& cell, const QString& text);
using SwatchColor = std::function<QColor()>;
// A 9 × 9 point rounded square of the colour, painted again in it whenever the desktop turns light
// or dark, so a colour of the palette is the one a swatch made then would have.
QWidget* swatch(SwatchColor color, QWidget* parent);
// Paints a swatch made by swatch() in another colour, which it then follows.
void setSwatchColor(QWidget& swatch, SwatchColor color);
// A legend's entry: `swatch` beside `name`, kept together in one widget where a legend wraps.
QWidget* legendEntry(QWidget* swatch, QWidget* name, int spacing, QWidget* parent);
// A capsule-outlined tag in the caption-2 font.
QWidget* tag(const std::string& text, const QColor& color, const QColor& outline, QWidget* parent);
// A horizontal divider.
QWidget* divider(QWidget* parent);
// The segmented "Now / Today / 7 days" picker; `pick` gets the chosen period.
QWidget* periodPicker(SystemPeriod chosen, std::function<void(SystemPeriod)> pick, QWidget* parent);

} // namespace tallyvane::SystemPageBlocks
