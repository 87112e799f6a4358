#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Tallyvane/Kit/CsvFormat.h"

class QWidget;

namespace tallyvane::AnalysisExport {

// The two modal panels of a save; tests put their own in place of the desktop's.
struct Panels {
    // The chosen file, or nothing when the user cancels.
    std::function<std::optional<std::filesystem::path>(const QString& suggestedName)> chooseFile;
    std::function<void(const QString& message)> showError;
};
Panels desktopPanels(QWidget* parent);

// Writes the rows as CSV, atomically, replacing any file at `destination` and keeping its mode (a
// new file follows the umask). Throws std::system_error.
void writeCSV(const std::filesystem::path& destination, const CsvFormat::Rows& rows);

// The one CSV saver of every page: asks where, writes, and shows an alert built from the error when
// writing fails. Cancelling writes nothing; nothing is thrown.
void saveCSV(const std::string& suggestedName, const CsvFormat::Rows& rows, const Panels& panels);
// The same for a text already in CsvFormat's form (a large export built line by line).
void saveCSVText(const std::string& suggestedName, const std::string& text, const Panels& panels);

} // namespace tallyvane::AnalysisExport
