/*
 * Builds the privacy page in two parts: whatever fields were registered for the privacy slot, then
 * a group of export and clear buttons for the local histories. The pane holds no data and clears
 * nothing itself. Each of its own buttons forwards its click to one of the pane's signals, which
 * SettingsWorkspace::makePane connects to the handlers that confirm, clear or save.
 */
#include "Tallyvane/Settings/PrivacyPane.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tallyvane/Settings/SettingsContext.h"
#include "Tallyvane/Settings/SettingsForm.h"
#include "Tallyvane/Settings/SettingsPaneSlots.h"

namespace tallyvane {

PrivacyPane::PrivacyPane(const SettingsContext& context, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // An unfilled slot gives null, and the page then starts with the history group.
    if (QWidget* fields = context.panes.make(SettingsSlot::privacyFields, context)) {
        fields->setParent(this);
        layout->addWidget(fields);
    }

    QGroupBox* history = SettingsForm::section(QStringLiteral("Local history"), this);
    QFormLayout* historyRows = SettingsForm::rows(history);
    // `asked` is itself a signal, so a click emits it directly and no slot is needed in between.
    const auto addButton = [&](QPushButton* button, void (PrivacyPane::*asked)()) {
        button->setParent(history);
        connect(button, &QPushButton::clicked, this, asked);
        historyRows->addRow(button);
    };
    addButton(new QPushButton(QStringLiteral("Export aggregate traffic CSV")), &PrivacyPane::exportTrafficAsked);
    addButton(SettingsForm::destructiveButton(QStringLiteral("Clear traffic history\u2026")),
        &PrivacyPane::clearTrafficAsked);
    addButton(SettingsForm::destructiveButton(QStringLiteral("Clear speed-test history\u2026")),
        &PrivacyPane::clearSpeedTestsAsked);
    addButton(new QPushButton(QStringLiteral("Export system and Wi-Fi CSV")), &PrivacyPane::exportSystemAsked);
    addButton(SettingsForm::destructiveButton(QStringLiteral("Clear system and connection history\u2026")),
        &PrivacyPane::clearSystemAsked);
    historyRows->addRow(SettingsForm::footnote(
        QStringLiteral("Clearing data does not disconnect accounts or change monitoring preferences.")));
    layout->addWidget(history);
    layout->addStretch(1);
}

// Compares the whole visible text, ellipsis included, and returns null when nothing matches. The
// search covers all descendants, so a button inside the supplied privacy fields can match too.
QPushButton* PrivacyPane::button(const QString& title) const
{
    for (auto* candidate : findChildren<QPushButton*>())
        if (candidate->text() == title)
            return candidate;
    return nullptr;
}

} // namespace tallyvane
