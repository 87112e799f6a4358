/*
 * Saves rows as CSV, either straight to a known path or by way of a panel that asks for one. Both
 * ways end in AppFiles::writeBytes in document mode, and saveCSV only turns rows into text before
 * handing over to saveCSVText. The panels are passed in as functions, so the saving code opens no
 * window itself.
 */
#include "Tallyvane/Kit/AnalysisExport.h"

#include <QFileDialog>
#include <QMessageBox>

#include <system_error>

#include "MeterCore/AppFiles.h"

namespace tallyvane::AnalysisExport {

// Both functions keep the bare parent pointer, so a non-null parent must outlive the returned
// Panels.
Panels desktopPanels(QWidget* parent)
{
    return {
        [parent](const QString& suggestedName) -> std::optional<std::filesystem::path> {
            const QString chosen = QFileDialog::getSaveFileName(
                parent, QString(), suggestedName, QStringLiteral("Comma-separated values (*.csv)"));
            // Qt reports a cancelled dialog as an empty string.
            if (chosen.isEmpty())
                return std::nullopt;
            return std::filesystem::path(chosen.toStdString());
        },
        [parent](const QString& message) {
            QMessageBox alert(QMessageBox::Warning, QString(), message, QMessageBox::Ok, parent);
            alert.exec();
        },
    };
}

void writeCSV(const std::filesystem::path& destination, const CsvFormat::Rows& rows)
{
    AppFiles::writeBytes(CsvFormat::text(rows), destination, {}, AppFiles::FileMode::document);
}

void saveCSV(const std::string& suggestedName, const CsvFormat::Rows& rows, const Panels& panels)
{
    saveCSVText(suggestedName, CsvFormat::text(rows), panels);
}

void saveCSVText(const std::string& suggestedName, const std::string& text, const Panels& panels)
{
    const auto destination = panels.chooseFile(QString::fromStdString(CsvFormat::safeFileName(suggestedName)));
    if (!destination)
        return;
    try {
        AppFiles::writeBytes(text, *destination, {}, AppFiles::FileMode::document);
    } catch (const std::system_error& error) {
        // The alert names only the last part of the path, with the message of the error code.
        panels.showError(QStringLiteral("The file \u201C%1\u201D could not be saved: %2")
                             .arg(QString::fromStdString(destination->filename().string()),
                                 QString::fromStdString(error.code().message())));
    }
}

} // namespace tallyvane::AnalysisExport
