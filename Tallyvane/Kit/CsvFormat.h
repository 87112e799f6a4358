#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tallyvane::CsvFormat {

using Rows = std::vector<std::vector<std::string>>;

// Every field in double quotes with inner quotes doubled, fields joined by ",", every line (the
// last included) ended by one line feed; no byte-order mark, no carriage return of its own. A
// field's commas, line breaks and tabs stay as they are inside its quotes; its other control
// characters, the marks that reorder text and invalid bytes are shown as Utf8Text::visibleControls
// shows them, so a name from another process cannot hide what follows it.
std::string text(const Rows& rows);
// One line of that text appended to `out`: large exports build their text without a table of rows.
void appendRow(std::string& out, std::initializer_list<std::string_view> fields);

// A field as a spreadsheet may safely open it: text that begins with "=", "+", "-", "@", a tab or a
// carriage return gets a leading apostrophe so it is never run as a formula. A plain number
// ("-3.5", "+2", "1e-3") is left as it is.
std::string spreadsheetSafe(std::string_view field);

// A suggested file name with path separators and control characters replaced by "-" and leading
// dots removed; "export.csv" when nothing is left.
std::string safeFileName(std::string_view name);

} // namespace tallyvane::CsvFormat
