/*
 * Lays out the assistant's opening page from top to bottom: the application's icon, a large title,
 * a lead-in, four rows of symbol and text, and a closing hint. It is built once in the constructor
 * and holds no state or handlers; moving on is left to the button bar around it.
 */
#include "Tallyvane/Settings/Setup/WelcomeStep.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Settings/SettingsForm.h"
#include "Tallyvane/Settings/Setup/SetupParts.h"

namespace tallyvane {

WelcomeStep::WelcomeStep(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(18);
    auto* icon = new QLabel(this);
    // An application that has set no window icon gets the style's computer icon, so the 72 by 72
    // space is not left blank.
    const QIcon appIcon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                              : QApplication::windowIcon();
    icon->setPixmap(appIcon.pixmap(72, 72));
    icon->setFixedSize(72, 72);
    icon->setObjectName(QStringLiteral("applicationIcon"));
    AccessibleElement::hide(*icon);
    layout->addWidget(icon);
    QLabel* title = SettingsForm::text(QStringLiteral("Let's set up Tallyvane"), this);
    QFont big = title->font();
    // Twice the form text's size, so 10 points become 20; a step's heading in StepHeader gets only
    // 1.5 times.
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setWeight(QFont::DemiBold);
    title->setFont(big);
    layout->addWidget(title);
    QLabel* lead = SettingsForm::text(
        QStringLiteral("A couple of minutes now gets every meter working properly. You'll:"), this);
    TextStyles::applyColor(*lead, Tone::secondary);
    layout->addWidget(lead);
    auto* list = new QVBoxLayout;
    list->setSpacing(10);
    // The rows follow the order of the steps after the welcome page: models, weather, keys,
    // finish. They are written out here and not derived from kSetupSteps, so a step that is added,
    // moved or dropped needs its row changed by hand.
    static constexpr std::array<std::pair<const char*, const char*>, 4> kItems { {
        { "Connect Claude and Codex, so you can see your allowances", "gauge.with.dots.needle.33percent" },
        { "Choose where you are, for the weather", "location" },
        { "Optionally add free keys for extra forecasts", "key" },
        { "Pick which meters sit in your panel", "menubar.rectangle" },
    } };
    for (const auto& [text, symbol] : kItems) {
        auto* row = new QHBoxLayout;
        // The colour is passed as a function, not a value, so the symbol can be tinted afresh when
        // the palette changes.
        row->addWidget(makeSymbolMark(
            symbol, [] { return TextStyles::color(Tone::primary); }, 18, this));
        row->addSpacing(4);
        row->addWidget(SettingsForm::text(QString::fromUtf8(text), this), 1);
        list->addLayout(row);
    }
    layout->addLayout(list);
    QLabel* later = SettingsForm::text(QStringLiteral("You can skip any step and come back later from the Tallyvane "
                                                      "menu \u2192 Set Up Tallyvane\u2026"),
        this);
    TextStyles::applyColor(*later, Tone::secondary);
    layout->addWidget(later);
    // Takes up the spare height, which keeps the rows together at the top of a tall window.
    layout->addStretch(1);
}

} // namespace tallyvane
