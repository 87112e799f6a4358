#include "Tallyvane/Settings/SettingsDialogs.h"

#include <QMessageBox>
#include <QPushButton>

#include "Tallyvane/Settings/SettingsContext.h"

namespace tallyvane::SettingsDialogs {

bool confirm(const SettingsConfirmation& confirmation, QWidget* parent)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    // The title may carry an account's label, so it is the box's plain text, not its window title.
    box.setText(QString::fromStdString(confirmation.title));
    if (!confirmation.message.empty())
        box.setInformativeText(QString::fromStdString(confirmation.message));
    QPushButton* destructive
        = box.addButton(QString::fromStdString(confirmation.destructiveButton), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == destructive;
}

} // namespace tallyvane::SettingsDialogs
