#include "Tallyvane/Settings/SettingsForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <utility>

#include "Tallyvane/Charts/ColourContrast.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"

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
    TextStyles::applyColor(*label, Tone::secondary);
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

namespace {

// The lightest and the darkest colour of the face the style draws for `button`, at rest and under
// the pointer: its title stands on all of them.
std::pair<QColor, QColor> faceRange(const QPushButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = QRect(0, 0, 80, 24);
    QColor lightest;
    QColor darkest;
    for (const bool hovered : { false, true }) {
        QImage face(option.rect.size(), QImage::Format_ARGB32);
        face.fill(button.palette().color(QPalette::Window));
        option.state = QStyle::State_Enabled | QStyle::State_Raised;
        if (hovered)
            option.state |= QStyle::State_MouseOver;
        QPainter painter(&face);
        button.style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, &button);
        painter.end();
        // Inside the frame, where the title is written.
        for (int y = 5; y < face.height() - 5; ++y)
            for (int x = 5; x < face.width() - 5; ++x) {
                const QColor pixel = face.pixelColor(x, y);
                if (!lightest.isValid() || relativeLuminance(pixel) > relativeLuminance(lightest))
                    lightest = pixel;
                if (!darkest.isValid() || relativeLuminance(pixel) < relativeLuminance(darkest))
                    darkest = pixel;
            }
    }
    return { lightest, darkest };
}

} // namespace

QPushButton* destructiveButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setProperty("destructive", true);
    // The red for text in the palette's appearance, moved on until it also reads on the button's own
    // face: the dark face is lighter than the window, and the red that reads on the window read
    // about 3:1 there.
    TextStyles::applyColor(*button, [button] {
        const auto [lightest, darkest] = faceRange(*button);
        return readableOn(
            textColor(SystemColor::red), { button->palette().color(QPalette::Button), lightest, darkest });
    });
    return button;
}

} // namespace tallyvane::SettingsForm
