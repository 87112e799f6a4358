#pragma once

#include <QAccessible>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

// What assistive technology is offered under a widget, walked as a screen reader walks it: from the
// widget's interface through child(i), never through the widget tree.
namespace tallyvane::AccessibleTree {

inline void collect(QAccessibleInterface& element, std::vector<QAccessibleInterface*>& into)
{
    for (int index = 0; index < element.childCount(); ++index)
        if (QAccessibleInterface* child = element.child(index)) {
            into.push_back(child);
            collect(*child, into);
        }
}

// Every element offered under `top` (not `top` itself), depth first.
inline std::vector<QAccessibleInterface*> elements(QObject& top)
{
    std::vector<QAccessibleInterface*> found;
    if (QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&top))
        collect(*root, found);
    return found;
}

// The elements under `top` whose name is `name`.
inline std::vector<QAccessibleInterface*> named(QObject& top, const QString& name)
{
    std::vector<QAccessibleInterface*> found;
    for (QAccessibleInterface* element : elements(top))
        if (element->text(QAccessible::Name) == name)
            found.push_back(element);
    return found;
}

// Whether `part` is offered as an element anywhere under `top`.
inline bool offers(QObject& top, const QObject& part)
{
    for (QAccessibleInterface* element : elements(top))
        if (element->object() == &part)
            return true;
    return false;
}

// The names of the children `element` offers, in order.
inline QStringList childNames(QAccessibleInterface& element)
{
    QStringList names;
    for (int index = 0; index < element.childCount(); ++index)
        if (QAccessibleInterface* child = element.child(index))
            names << child->text(QAccessible::Name);
    return names;
}

// The tree under `top` as text, one element a line, indented by depth: name and child count.
inline QString dump(QObject& top)
{
    QString text;
    const auto walk = [&text](auto& self, QAccessibleInterface& element, int depth) -> void {
        text += QString(depth * 2, QLatin1Char(' ')) + QLatin1Char('"') + element.text(QAccessible::Name)
            + QStringLiteral("\" children ") + QString::number(element.childCount()) + QLatin1Char('\n');
        for (int index = 0; index < element.childCount(); ++index)
            if (QAccessibleInterface* child = element.child(index))
                self(self, *child, depth + 1);
    };
    if (QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&top))
        walk(walk, *root, 0);
    return text;
}

// Where a screen reader, walking `top`'s shown named elements in order, is sent back: an element
// drawn wholly above the one met before it, or on the same line wholly to its left. One line per
// such step, naming both; empty when the elements are met as they are drawn, top to bottom and
// left to right.
inline QStringList outOfDrawnOrder(QObject& top)
{
    QStringList found;
    QAccessibleInterface* before = nullptr;
    for (QAccessibleInterface* element : elements(top)) {
        const QRect at = element->rect();
        if (element->state().invisible || at.isEmpty() || element->text(QAccessible::Name).isEmpty())
            continue;
        if (before) {
            const QRect former = before->rect();
            const bool sameLine = at.top() <= former.bottom() && former.top() <= at.bottom();
            if (at.bottom() < former.top() || (sameLine && at.right() < former.left()))
                found << QStringLiteral("\"%1\" is met after \"%2\", drawn before it")
                             .arg(element->text(QAccessible::Name), before->text(QAccessible::Name));
        }
        before = element;
    }
    return found;
}

// A group a view offers as one element: its name, the names of the buttons it keeps reachable, and
// the texts of its parts, none of which is to be read again as an element of its own.
struct OneElement {
    QString name;
    QStringList buttons;
    QStringList parts;
};

// What a screen reader would meet wrongly of `group` under `top`; empty when it is one element.
inline QStringList faults(QObject& top, const OneElement& group)
{
    QStringList found;
    const auto holders = named(top, group.name);
    if (holders.size() != 1)
        found << QStringLiteral("%1 elements named \"%2\"").arg(holders.size()).arg(group.name);
    else if (const QStringList children = childNames(*holders.front()); children != group.buttons)
        found << QStringLiteral("\"%1\" offers %2 children [%3], not [%4]")
                     .arg(group.name)
                     .arg(children.size())
                     .arg(children.join(QStringLiteral(" | ")), group.buttons.join(QStringLiteral(" | ")));
    for (const QString& part : group.parts)
        if (const auto again = named(top, part); !again.empty())
            found << QStringLiteral("\"%1\" is read again as an element of its own").arg(part);
    return found;
}

} // namespace tallyvane::AccessibleTree
