#pragma once

#include <QWidget>

#include <map>
#include <string>

class QCheckBox;
class QLabel;

namespace tallyvane {

class AppModel;
class SystemMenuPreferences;

// The last setup page: which meters keep a panel item, and the login item. Every switch writes
// at once; "Done" only ends the assistant. Main thread only.
class FinishStep : public QWidget {
    Q_OBJECT
public:
    FinishStep(AppModel& model, SystemMenuPreferences* systemMenu, QWidget* parent = nullptr);

    // "Models", "Bandwidth", "System", "Weather".
    QCheckBox* meterSwitch(const std::string& title) const { return m_meters.at(title); }
    QCheckBox* loginSwitch() const { return m_login; }
    QLabel* message() const { return m_message; }

private:
    void sync();

    AppModel& m_model;
    SystemMenuPreferences* m_systemMenu;
    std::map<std::string, QCheckBox*> m_meters;
    QCheckBox* m_login;
    QLabel* m_message;
};

} // namespace tallyvane
