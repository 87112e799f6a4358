/*
 * Keeps the spoken text in a dynamic property of the slider and serves it through an accessible
 * interface of its own. The property is also the mark by which the factory knows its sliders, so
 * other sliders keep Qt's interface. The first set replaces an interface Qt has already made;
 * later ones store the new text and announce it.
 */
#include "Tallyvane/Charts/SliderValueText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSlider>
#include <QVariant>

namespace tallyvane::SliderValueText {

namespace {

constexpr const char* kValueText = "tallyvaneSliderValueText";

class Accessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit Accessible(QSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return slider()->property(kValueText).toString();
        // AT-SPI exports a slider's value as its number only: the text goes with it as the
        // description, unless the slider has one of its own.
        if (kind == QAccessible::Description && slider()->accessibleDescription().isEmpty())
            return slider()->property(kValueText).toString();
        return QAccessibleWidget::text(kind);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The value interface is a second base class, so the pointer has to be adjusted to it
        // before it becomes a void pointer.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return slider()->value(); }
    // Goes through the slider's own setter, which clamps to the range and emits valueChanged as a
    // drag would.
    void setCurrentValue(const QVariant& value) override { slider()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    // The cast holds because the constructor takes nothing but a QSlider.
    QSlider* slider() const { return static_cast<QSlider*>(widget()); }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (auto* slider = qobject_cast<QSlider*>(object); slider && slider->property(kValueText).isValid())
        return new Accessible(slider);
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

} // namespace

void set(QSlider& slider, const QString& value)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
    const QVariant former = slider.property(kValueText);
    if (former.isValid() && former.toString() == value)
        return;
    // Stored before the query below: if no interface exists yet, that query runs the factory,
    // which answers only for a slider with this property.
    slider.setProperty(kValueText, value);
    if (!former.isValid()) {
        // Qt's own interface, made when the slider was set up, would go on reading the position.
        if (auto* made = QAccessible::queryAccessibleInterface(&slider); made && !dynamic_cast<Accessible*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        return;
    }
    QAccessibleValueChangeEvent event(&slider, value);
    QAccessible::updateAccessibility(&event);
}

} // namespace tallyvane::SliderValueText
