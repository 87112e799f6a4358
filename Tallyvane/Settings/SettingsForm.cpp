#include "Tallyvane/Settings/SettingsForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "Tallyvane/Charts/MeterChartStyle.h"

namespace tallyvane::SettingsForm {

QLabel* text(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* footnote(const QString& text, QWidget* parent)
{
    QLabel* label = SettingsForm::text(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    // Never squeezed below its text, and still as tall as its lines at the width it is given: a
    // policy without the wrapped label's height-for-width would size it for a guessed width and
    // centre its text in the spare height, away from the line it belongs under.
    QSizePolicy policy = label->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Minimum);
    label->setSizePolicy(policy);
    return label;
}

QGroupBox* section(const QString& header, QWidget* parent)
{
    auto* box = new QGroupBox(header, parent);
    auto* layout = new QFormLayout(box);
    layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return box;
}

QFormLayout* rows(QGroupBox* section)
{
    return qobject_cast<QFormLayout*>(section->layout());
}

QCheckBox* toggle(const QString& title, QWidget* parent)
{
    return new QCheckBox(title, parent);
}

QPushButton* destructiveButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setProperty("destructive", true);
    QPalette palette = button->palette();
    // The red for text in the palette's appearance: a fixed dark red is lost on a dark button, the
    // standard red too pale to read on a light one.
    palette.setColor(QPalette::ButtonText, textColor(SystemColor::red));
    button->setPalette(palette);
    return button;
}

} // namespace tallyvane::SettingsForm
