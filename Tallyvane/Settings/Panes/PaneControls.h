#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QCheckBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

namespace tallyvane {

// The small controls the settings panes share.
namespace PaneControls {

// A button that keeps its own width in a form row.
QPushButton* button(const QString& title);
// A link: its title alone, in the palette's link colour, no frame; the pointer shows a hand.
QPushButton* link(const QString& title);
// A toggle row appended to a section.
QCheckBox* toggle(const QString& title, QFormLayout* rows);
// Shows a stored value without reporting it as the user's change.
void setChecked(QCheckBox& box, bool on);

// A slider in whole points, 150 wide, with the "N pt" text beside it (44 wide, trailing).
struct PointSlider {
    QWidget* row;
    QSlider* slider;
    QLabel* text;
};
PointSlider pointSlider(int minimum, int maximum, const QString& accessibleName);
// Moves the slider to `value` silently and writes `shown` as "N pt" ("— pt" without a number).
void showPoints(QSlider& slider, QLabel& text, double value, std::optional<std::int64_t> shown);

} // namespace PaneControls

} // namespace tallyvane
