#pragma once

#include <QString>

class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace tallyvane::SettingsForm {

// The small pieces every settings pane is made of. Texts are plain: several come from outside
// (place names, account labels, tool messages) and must never be read as markup.
QLabel* text(const QString& text, QWidget* parent = nullptr);
// Caption size in the secondary colour, wrapping rather than cut.
QLabel* footnote(const QString& text, QWidget* parent = nullptr);
// A grouped section with its header; rows go into its form layout.
QGroupBox* section(const QString& header, QWidget* parent = nullptr);
QFormLayout* rows(QGroupBox* section);
QCheckBox* toggle(const QString& title, QWidget* parent = nullptr);
// A push button drawn as a destructive action.
QPushButton* destructiveButton(const QString& title, QWidget* parent = nullptr);

} // namespace tallyvane::SettingsForm
