#pragma once

#include <QString>

#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QScrollArea;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace tallyvane {

// The one look of every settings pane: a form of titled groups on the window's own background,
// with small controls, and explanatory notes that wrap to as many lines as they need.
namespace SettingsPaneStyle {

// A pane's form: a scroll area without a background of its own whose content is a column of
// sections. Add sections to `column`.
struct Form {
    QScrollArea* scroll;
    QWidget* content;
    QVBoxLayout* column;
};
Form form(QWidget* parent);
// The same inside a new tab of `tabs`.
Form tab(QTabWidget& tabs, const QString& title, const char* symbol);
// A tab view that opens on its first tab.
QTabWidget* tabs(QWidget* parent);

// A titled group with a form layout for its rows, appended to the form's column.
QFormLayout* section(const Form& form, const QString& title, const char* objectName = nullptr);
QGroupBox* groupOf(QFormLayout* rows);

// An explanatory text under a group of controls: caption font, secondary colour, wrapped, always
// as tall as its lines need while its width follows the row.
QLabel* footnote(const QString& text, QWidget* parent = nullptr);
// A note inside a section: caption font and secondary colour, wrapped.
QLabel* note(const QString& text, QWidget* parent = nullptr);

// A menu picker of (value, title) options; the value is stored as the item's data.
QComboBox* menuPicker(const std::vector<std::pair<std::string, std::string>>& options, QWidget* parent = nullptr);
// Selects the option holding `value`; none is selected for a value that is not among them.
void selectValue(QComboBox& picker, const std::string& value);
std::string valueAt(const QComboBox& picker, int index);

} // namespace SettingsPaneStyle

} // namespace tallyvane
