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

class Element : public QAccessibleWidget {
public:
    explicit Element(QWidget* widget)
        : QAccessibleWidget(
            widget, qobject_cast<QAbstractButton*>(widget) ? QAccessible::Button : QAccessible::Grouping)
    {
    }
    bool combined() const { return widget()->property(kCombined).toBool(); }
    int childCount() const override { return combined() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        return combined() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return combined() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        return combined() ? nullptr : QAccessibleWidget::childAt(x, y);
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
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
        return state;
    }
    QStringList actionNames() const override
    {
        auto names = QAccessibleWidget::actionNames();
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

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    for (const char* property : { kCombined, kValue, kSelected })
        if (object->property(property).isValid())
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

void setValue(QWidget& widget, const QString& value)
{
    install();
    if (widget.property(kValue).toString() == value && widget.property(kValue).isValid())
        return;
    widget.setProperty(kValue, value);
    QAccessibleValueChangeEvent event(&widget, value);
    QAccessible::updateAccessibility(&event);
}

void setSelected(QWidget& widget, bool selected)
{
    install();
    if (widget.property(kSelected).isValid() && widget.property(kSelected).toBool() == selected)
        return;
    widget.setProperty(kSelected, selected);
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(&widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace tallyvane::AccessibleElement
