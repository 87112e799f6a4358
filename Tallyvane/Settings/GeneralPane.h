#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace tallyvane {

struct SettingsContext;

// The general settings: the login item and a guide to the other categories (the stored
// "app.showInDock" has no control: a panel program has no dock icon here). Keeps no state; follows the central model.
// Main thread only.
class GeneralPane : public QWidget {
    Q_OBJECT
public:
    explicit GeneralPane(const SettingsContext& context, QWidget* parent = nullptr);

    QCheckBox* loginSwitch() const { return m_login; }
    // The login item's last message; hidden while the model has none.
    QLabel* message() const { return m_message; }

private:
    void sync();

    const SettingsContext& m_context;
    QCheckBox* m_login;
    QLabel* m_message;
};

} // namespace tallyvane
