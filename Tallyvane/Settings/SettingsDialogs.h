#pragma once

class QWidget;

namespace tallyvane {

struct SettingsConfirmation;

namespace SettingsDialogs {

// A modal question with the confirmation's title and message, its destructive button and Cancel
// (Escape and closing the window cancel too). True only for the destructive button.
bool confirm(const SettingsConfirmation& confirmation, QWidget* parent);

} // namespace SettingsDialogs
} // namespace tallyvane
