#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include <functional>
#include <string_view>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/MenuGraphics.h"

class QBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The small pieces the analysis sections are made of.
namespace tallyvane::AnalysisPieces {

// A wrapped plain-text label in a shared style.
QLabel* text(std::string_view value, TextStyle style, Tone tone = Tone::primary, QFont::Weight weight = QFont::Normal);
// A caption: secondary, or orange for a warning.
QLabel* note(std::string_view value, bool warning = false, TextStyle style = TextStyle::caption);
// Gives a label the look of a note.
void styleNote(QLabel& label, bool warning, TextStyle style = TextStyle::caption);
// A thin bar of `value` out of 100 in `tint`, filled anew when the desktop turns light or dark.
MenuMeterBar* bar(double value, const NamedColor& tint);
// New figures for a bar made by `bar`.
void setBar(MenuMeterBar& bar, double value, const NamedColor& tint);
// A row: `leading`, a stretch, `trailing`.
QWidget* spread(QWidget* leading, QWidget* trailing);
// A horizontal rule.
QWidget* divider();
// "Used" "42.0%": a caption-size label with its value on the right.
QWidget* labelled(std::string_view title, std::string_view value);
// A column layout without margins on `widget`.
QVBoxLayout* column(QWidget* widget, int spacing);
// `main` taking the free width, a vertical rule, `side` at `sideWidth`, tops aligned.
QWidget* besides(QWidget* main, QWidget* side, int sideWidth, int spacing);
// Where a view has nothing to show: the symbol, a centred secondary title and the description under it.
QWidget* emptyState(std::string_view symbol, std::string_view title, std::string_view description);
// A borderless button in the link colour.
QPushButton* linkButton(const QString& title, const std::function<void()>& action);
// The "What to investigate" heading over its advice.
void addInvestigation(QVBoxLayout* column, std::string_view advice);

} // namespace tallyvane::AnalysisPieces
