/*
 * Makes small controls for the settings panes and loads values into them without setting off their
 * handlers. toggle adds its box to the given form, while button, link and pointSlider return
 * widgets without a parent, which the caller has to place or own. setChecked and showPoints block
 * signals while they write, so a refresh from stored state is not taken for the user's edit.
 */
#include "Tallyvane/Settings/Panes/PaneControls.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane::PaneControls {

QPushButton* button(const QString& title)
{
    auto* made = new QPushButton(title);
    made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return made;
}

QPushButton* link(const QString& title)
{
    auto* made = new QPushButton(TextStyles::plainButtonText(title));
    made->setFlat(true);
    made->setCursor(Qt::PointingHandCursor);
    made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    made->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    // The link colour of the palette in force, asked again when the appearance changes.
    TextStyles::applyColor(*made, QPalette::Link);
    return made;
}

QCheckBox* toggle(const QString& title, QFormLayout* rows)
{
    auto* box = new QCheckBox(TextStyles::plainButtonText(title));
    rows->addRow(box);
    return box;
}

void setChecked(QCheckBox& box, bool on)
{
    const QSignalBlocker blocker(&box);
    box.setChecked(on);
}

PointSlider pointSlider(int minimum, int maximum, const QString& accessibleName)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setFixedWidth(150);
    slider->setAccessibleName(accessibleName);
    auto* text = new QLabel(row);
    TextStyles::apply(*text, TextStyle::callout, Tone::secondary);
    auto digits = text->font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("monospace"));
    text->setFont(digits);
    text->setMinimumWidth(44);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(slider, 0, Qt::AlignVCenter);
    layout->addWidget(text, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    // The slider and the label are children of the row, so deleting the row frees all three.
    return { row, slider, text };
}

void showPoints(QSlider& slider, QLabel& text, double value, std::optional<std::int64_t> shown)
{
    const QSignalBlocker blocker(&slider);
    // NaN and infinity leave the slider where it was. Other values are clamped and then rounded:
    // in a range of 9 to 16, 12.5 gives 13 and 40 gives 16.
    if (std::isfinite(value))
        slider.setValue(int(std::lround(std::clamp(value, double(slider.minimum()), double(slider.maximum())))));
    // The label follows shown, not value, so the two can differ: a value of 12 with nothing shown
    // moves the slider to 12 but prints a dash.
    text.setText(QString::fromStdString(shown ? fmt::format("{} pt", *shown) : std::string("\u2014 pt")));
}

} // namespace tallyvane::PaneControls
