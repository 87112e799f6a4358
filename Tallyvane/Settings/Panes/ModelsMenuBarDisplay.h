#pragma once

#include <QWidget>

#include <map>
#include <string>

#include "Tallyvane/Settings/Panes/ModelsPaneServices.h"
#include "Tallyvane/Settings/Panes/SettingsPaneStyle.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace tallyvane {

// The models item's panel settings: which providers it shows (a switch per kind, dimmed while the
// provider itself is off), how it shows them in the panel's square, and a preview of the resulting
// text. Every control is one models preference; the preview follows each change. Main thread only.
class ModelsMenuBarDisplay : public QWidget {
    Q_OBJECT
public:
    explicit ModelsMenuBarDisplay(const ModelsPaneServices& services, QWidget* parent = nullptr);

    // The provider switch of a kind's raw value; null when not shown.
    QCheckBox* providerSwitch(const std::string& kind) const;
    // The menu of "modelMenuMode" or "modelMenuMetric".
    QComboBox* picker(const std::string& key) const { return m_pickers.at(key); }
    QLabel* preview() const { return m_preview; }

private:
    void rebuildProviders();
    void sync();

    UsageStore& m_store;
    SettingsPaneStyle::Form m_form;
    QFormLayout* m_providers;
    std::map<std::string, QCheckBox*> m_switches;
    std::map<std::string, QComboBox*> m_pickers;
    std::vector<std::string> m_shownKinds;
    QLabel* m_preview = nullptr;
};

} // namespace tallyvane
