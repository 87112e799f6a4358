#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <functional>
#include <string>

#include "Tallyvane/Charts/MeterChartStyle.h"

class QLabel;
class QWidget;

namespace tallyvane {

// The text styles the views share, scaled from the application font so the desktop's font size
// setting carries through.
enum class TextStyle { body, callout, subheadline, caption, caption2, headline, title2, title3 };
// Hierarchical foreground colours derived from the palette's text colour.
enum class Tone { primary, secondary, tertiary };

namespace TextStyles {
QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
QColor color(Tone tone);
// The tone's colour at an opacity over its own (secondary at 0.4 is fainter than 0.4 of ink).
QColor color(Tone tone, double opacity);
// Sets a widget's font and its text colour (through its palette).
void apply(QWidget& widget, TextStyle style, Tone tone = Tone::primary, QFont::Weight weight = QFont::Normal);
// Sets a widget's text colour (through its palette) from `colour`, asked again whenever the
// application palette changes: a colour copied when a view is built would stay light or dark after
// the desktop switches, black text on a dark window.
void applyColor(QWidget& widget, std::function<QColor()> colour);
void applyColor(QWidget& widget, Tone tone);
void applyColor(QWidget& widget, const NamedColor& colour);
void applyColor(QWidget& widget, SystemColor colour); // as text: `textColor`, readable on the window
void applyColor(QWidget& widget, QPalette::ColorRole role); // the application palette's, as `Link`
// A colour that is the same in every appearance.
void applyColor(QWidget& widget, const QColor& color);

// Text from outside (place names, provider answers, file names) is shown exactly as it reads:
// never as markup, never with "&" taken as a shortcut mark. A label of plain text:
QLabel* plainLabel(const QString& text, QWidget* parent);
// A plain-text label in a text style and tone.
QLabel* styledLabel(
    const std::string& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight = QFont::Normal);
// A tooltip that shows `text` as it reads (Qt takes any tooltip that looks like markup as such).
QString plainToolTip(const QString& text);
// A button title that shows `text` as it reads.
QString plainButtonText(const QString& text);
} // namespace TextStyles

} // namespace tallyvane
