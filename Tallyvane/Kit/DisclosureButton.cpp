#include "Tallyvane/Kit/DisclosureButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace tallyvane {

namespace {

// Qt's button interface has no value; ours gives the disclosure state.
class DisclosureAccessible : public QAccessibleWidget {
public:
    explicit DisclosureAccessible(DisclosureButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }
    QString text(QAccessible::Text kind) const override
    {
        const auto* button = static_cast<const DisclosureButton*>(widget());
        if (kind == QAccessible::Value)
            return button->accessibleValue();
        if (kind == QAccessible::Name)
            return button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        auto state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = static_cast<const DisclosureButton*>(widget())->isExpanded();
        state.collapsed = !state.expanded;
        return state;
    }
};

QAccessibleInterface* disclosureFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("tallyvane::DisclosureButton") && object && object->isWidgetType())
        return new DisclosureAccessible(static_cast<DisclosureButton*>(object));
    return nullptr;
}

} // namespace

DisclosureButton::DisclosureButton(const QString& title, QWidget* parent)
    : QToolButton(parent)
    , m_collapsed(title)
    , m_expanded(title)
{
    static const bool installed = [] {
        QAccessible::installFactory(disclosureFactory);
        return true;
    }();
    (void)installed;
    setCheckable(true);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::toggled, this, [this](bool expanded) {
        showState();
        QAccessibleValueChangeEvent event(this, accessibleValue());
        QAccessible::updateAccessibility(&event);
        emit expandedChanged(expanded);
    });
    showState();
}

void DisclosureButton::setTitles(const QString& collapsed, const QString& expanded, bool chevron)
{
    m_collapsed = collapsed;
    m_expanded = expanded;
    m_chevron = chevron;
    showState();
}

void DisclosureButton::showState()
{
    const QString title = isExpanded() ? m_expanded : m_collapsed;
    setText(m_chevron ? title + (isExpanded() ? QStringLiteral(" \u02c4") : QStringLiteral(" \u02c5")) : title);
}

} // namespace tallyvane
