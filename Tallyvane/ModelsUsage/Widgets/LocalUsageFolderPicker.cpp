#include "Tallyvane/ModelsUsage/Widgets/LocalUsageFolderPicker.h"

#include <string>

#include <QFileDialog>

namespace tallyvane::LocalUsageFolderPicker {

std::optional<std::filesystem::path> choose(LocalUsageTool tool, const std::filesystem::path& home, QWidget* parent)
{
    const std::string usual(defaultFolder(tool));
    const std::string name(displayName(tool));
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Allow Read Access"));
    dialog.setWindowTitle(QString::fromStdString(
        "Choose " + usual + ". Tallyvane reads only token counts, model, project folder and time from " + name
        + "’s usage log."));
    dialog.setDirectory(QString::fromStdString((home / usual.substr(2)).string()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
}

} // namespace tallyvane::LocalUsageFolderPicker
