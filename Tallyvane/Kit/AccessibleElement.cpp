/*
 * Records what a screen reader should hear as dynamic properties on the widget itself, and answers
 * Qt's accessibility queries from them. The free functions write the properties and send change
 * events; the factory gives an Element to widgets that carry certain of them, and Element reads
 * them afresh on each query, so it holds no copy that could go stale. Qt keeps an interface once
 * it is made, so the properties that the factory looks for have to be there before the first
 * query.
 */
#include "Tallyvane/Kit/AccessibleElement.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace tallyvane::AccessibleElement {

namespace {

constexpr const char* kCombined = "tallyvaneAccessibleCombined";
constexpr const char* kValue = "tallyvaneAccessibleValue";
constexpr const char* kSelected = "tallyvaneAccessibleSelected";
constexpr const char* kExpanded = "tallyvaneAccessibleExpanded";
constexpr const char* kHidden = "tallyvaneAccessibleHidden";
constexpr const char* kHidesChildren = "tallyvaneAccessibleHidesChildren";

class Element : public QAccessibleWidget {
public:
    explicit Element(QWidget* widget)
        : QAccessibleWidget(
            widget, qobject_cast<QAbstractButton*>(widget) ? QAccessible::Button : QAccessible::Grouping)
    {
    }
    bool combined() const { return widget()->property(kCombined).toBool(); }
    // The children assistive technology is offered: none of the hidden ones, and of a combined
    // element only its buttons. Worked out on each call, as children come and go.
    QList<QAccessibleInterface*> offered() const
    {
        QList<QAccessibleInterface*> children;
        // The base class is called by its qualified name: the overrides below call offered(), so a
        // plain childCount() here would recurse without end.
        for (int index = 0; index < QAccessibleWidget::childCount(); ++index) {
            QAccessibleInterface* child = QAccessibleWidget::child(index);
            QObject* object = child ? child->object() : nullptr;
            if (!object || object->property(kHidden).toBool())
                continue;
            // A combined row of two labels and one button offers one child, the button at index 0.
            if (combined() && !qobject_cast<QAbstractButton*>(object))
                continue;
            children.append(child);
        }
        return children;
    }
    int childCount() const override { return static_cast<int>(offered().size()); }
    // QList::value gives a null pointer for an index out of range, so a stale index from a client
    // does no harm here.
    QAccessibleInterface* child(int index) const override { return offered().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Counts in the filtered list, as child() does, so the two agree; a child left out gives
        // -1.
        return static_cast<int>(offered().indexOf(child));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QAccessibleInterface* child : offered())
            if (child->rect().contains(x, y))
                return child;
        return nullptr;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return widget()->property(kValue).toString();
        // The value stands in for a missing description, except on a disclosure, whose value only
        // repeats its state bits.
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty()
            && !widget()->property(kExpanded).isValid())
            return widget()->property(kValue).toString();
        if (kind == QAccessible::Name) {
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            if (const auto* button = qobject_cast<QAbstractButton*>(widget()))
                return button->text();
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        auto state = QAccessibleWidget::state();
        state.selected = widget()->property(kSelected).toBool();
        // An invalid property means setExpanded was never called. That differs from false, which
        // marks a widget as expandable and now collapsed.
        if (const QVariant expanded = widget()->property(kExpanded); expanded.isValid()) {
            state.expandable = true;
            state.expanded = expanded.toBool();
            state.collapsed = !expanded.toBool();
        }
        return state;
    }
    QStringList actionNames() const override
    {
        auto names = QAccessibleWidget::actionNames();
        // QAccessibleWidget knows nothing of button presses, so the action is listed here and
        // carried out in doAction.
        if (qobject_cast<QAbstractButton*>(widget()))
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override
    {
        if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && action == pressAction())
            button->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Returning null lets Qt go on to its other factories and the widget's usual interface.
QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // Asked for every widget assistive technology or the toolkit looks at, most of which have no
    // property of their own: their list is read once rather than searching the class's
    // properties for each name.
    const QList<QByteArray> own = object->dynamicPropertyNames();
    if (own.isEmpty())
        return nullptr;
    // Two names are left out on purpose of the logic: a hidden widget is dropped by its parent's
    // Element, and setExpanded also sets the value, which is in the list.
    for (const char* property : { kCombined, kValue, kSelected, kHidesChildren })
        if (own.contains(property))
            return new Element(static_cast<QWidget*>(object));
    return nullptr;
}

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace

void combine(QWidget& widget)
{
    install();
    widget.setProperty(kCombined, true);
}

void hide(QWidget& widget)
{
    install();
    widget.setProperty(kHidden, true);
    // The filtering is done by the parent's Element, so the parent is marked to make the factory
    // give it one. A combined parent qualifies already.
    if (QWidget* parent = widget.parentWidget(); parent && !parent->property(kCombined).toBool())
        parent->setProperty(kHidesChildren, true);
}

QString spoken(QString text)
{
    for (const QChar unbroken : { QChar(0x00a0), QChar(0x202f), QChar(0x2007) })
        text.replace(unbroken, QLatin1Char(' '));
    return text;
}

void setName(QWidget& widget, const QString& name)
{
    widget.setAccessibleName(spoken(name));
}

void setValue(QWidget& widget, const QString& shown)
{
    install();
    const QString value = spoken(shown);
    // An unset property also reads as an empty string. Without the isValid test a first empty
    // value would count as unchanged and never be stored.
    if (widget.property(kValue).toString() == value && widget.property(kValue).isValid())
        return;
    // Stored before the event goes out, since a listener may read the value back at once.
    widget.setProperty(kValue, value);
    QAccessibleValueChangeEvent event(&widget, value);
    QAccessible::updateAccessibility(&event);
}

void setExpanded(QWidget& widget, bool expanded)
{
    install();
    // Compared before the property is overwritten. The first call only sets the starting state, so
    // it sends no state event.
    const bool changed = widget.property(kExpanded).isValid() && widget.property(kExpanded).toBool() != expanded;
    widget.setProperty(kExpanded, expanded);
    setValue(widget, expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    if (!changed)
        return;
    // The bits in this event say which states changed, not their new values. Both flip together,
    // so both are set in either direction.
    QAccessible::State state;
    state.expanded = true;
    state.collapsed = true;
    QAccessibleStateChangeEvent event(&widget, state);
    QAccessible::updateAccessibility(&event);
}

void setSelected(QWidget& widget, bool selected)
{
    install();
    // A first call with false still passes, as the property is not yet valid, and is stored and
    // announced.
    if (widget.property(kSelected).isValid() && widget.property(kSelected).toBool() == selected)
        return;
    widget.setProperty(kSelected, selected);
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(&widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace tallyvane::AccessibleElement
