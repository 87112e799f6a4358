/*
 * Builds and runs the dialog in which the user picks a tool's log folder. The caller of dialog()
 * owns the widget; choose() runs it modally and turns the selection into a path.
 */
#include "Tallyvane/ModelsUsage/Widgets/LocalUsageFolderPicker.h"

#include <string>

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace tallyvane::LocalUsageFolderPicker {

std::unique_ptr<QFileDialog> dialog(LocalUsageTool tool, const std::filesystem::path& home, QWidget* parent)
{
    const std::string usual(defaultFolder(tool));
    const std::string name(displayName(tool));
    auto made = std::make_unique<QFileDialog>(parent);
    // The note below goes into the dialog's own widget layout, which a native dialog would not
    // show.
    made->setOption(QFileDialog::DontUseNativeDialog);
    made->setOption(QFileDialog::ShowDirsOnly);
    made->setFileMode(QFileDialog::Directory);
    // Directories whose names start with a dot are left out unless Hidden is set.
    made->setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
    made->setLabelText(QFileDialog::Accept, QStringLiteral("Allow Read Access"));
    // A title bar cuts a sentence short: the title names the folder, the sentence stands below.
    made->setWindowTitle(QString::fromStdString("Choose " + name + "\u2019s Usage Log Folder"));
    auto* note = new QLabel(QString::fromStdString("Choose " + usual
                                + ". Tallyvane reads only token counts, model, project folder and time from " + name
                                + "\u2019s usage log."),
        made.get());
    note->setObjectName(QStringLiteral("folderNote"));
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    if (auto* grid = qobject_cast<QGridLayout*>(made->layout()))
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    // Drops a leading "~/", so "~/logs" becomes "logs" below home. Dropping only the tilde would
    // leave the absolute "/logs", which replaces home when joined. A name shorter than two
    // characters makes substr throw.
    made->setDirectory(QString::fromStdString((home / usual.substr(2)).string()));
    return made;
}

std::optional<std::filesystem::path> choose(LocalUsageTool tool, const std::filesystem::path& home, QWidget* parent)
{
    const auto asked = dialog(tool, home, parent);
    if (asked->exec() != QDialog::Accepted || asked->selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(asked->selectedFiles().constFirst().toStdString());
}

} // namespace tallyvane::LocalUsageFolderPicker
