#pragma once

#include <QString>

class QWidget;

namespace tallyvane::AccessibleElement {

// Presents the widget to assistive technology as one element: its accessible name stands for its
// parts, which are no longer offered one by one. Buttons among its direct children stay reachable
// as its only children, so a row read as one still offers its actions. Call before anything is
// set on the widget that assistive technology hears of (its accessible name): that creates its
// interface.
void combine(QWidget& widget);

// Leaves a decorative widget (a badge, a bar that repeats a figure) out of what assistive
// technology is offered: its parent no longer lists it, so it is not read as an empty element.
// The parent is then offered as a plain group. Call before the parent's interface exists.
void hide(QWidget& widget);

// The text as a screen reader should be handed it: the no-break spaces that keep a figure with its
// unit on screen become plain spaces, which every reader and braille display takes as a space.
QString spoken(QString text);

// Names the widget by the spoken form of `name`.
void setName(QWidget& widget, const QString& name);

// Gives the widget an accessibility value (a tile's figures), announcing a change. AT-SPI exports
// a value only for numeric widgets, so the text is also the element's description unless the
// widget has one of its own: that is what a Linux screen reader reads after the name.
void setValue(QWidget& widget, const QString& value);

// Marks a disclosure as expanded or collapsed: the value "Expanded" or "Collapsed", and the
// expandable state with its expanded or collapsed bit, which is what AT-SPI offers a screen reader.
void setExpanded(QWidget& widget, bool expanded);

// Marks the widget as the chosen one among its like (a selected card) or not; the selection is
// offered as a state only, never as something checkable. Announces a change.
void setSelected(QWidget& widget, bool selected);

} // namespace tallyvane::AccessibleElement
