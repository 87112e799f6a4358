#pragma once

#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "Tallyvane/Settings/Panes/ModelsPaneServices.h"
#include "Tallyvane/Settings/Panes/SettingsPaneStyle.h"

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace tallyvane {

class ModelsHistoryGraphTab;
class ModelsMenuBarDisplay;
class SegmentedPicker;

// The models meter's settings: the tabs "Behaviour" (how reset times read, the warnings),
// "Providers" (a collection switch per provider identity, further Claude accounts included) and
// "Dropdown history"; or only the panel display (`menuBarOnly`). Preferences go through the models
// store, provider switches through the central model, which starts or cancels the provider's
// refresh at once. Leaving the pane announces the preferences once more, so the status items
// redraw with the final choice. Main thread only.
class ModelSettingsView : public QWidget {
    Q_OBJECT
public:
    using Services = ModelsPaneServices;

    explicit ModelSettingsView(const Services& services, QWidget* parent = nullptr);
    ~ModelSettingsView() override;

    QTabWidget* tabs() const { return m_tabs; }
    SegmentedPicker* resetTimes() const { return m_reset; }
    QCheckBox* paceWarnings() const { return m_pace; }
    QCheckBox* incidentWarnings() const { return m_incidents; }
    QPushButton* refreshStatus() const { return m_refresh; }
    // The "Providers" tab's section titles, in order.
    QStringList providerSections() const;
    QCheckBox* providerSwitch(const std::string& kind) const;
    ModelsMenuBarDisplay* menuBarDisplay() const { return m_menuBar; }
    ModelsHistoryGraphTab* historyTab() const { return m_history; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildBehaviour();
    void rebuildProviders();
    void sync();
    void announceLeaving();

    Services m_services;
    QTabWidget* m_tabs = nullptr;
    SegmentedPicker* m_reset = nullptr;
    QCheckBox* m_pace = nullptr;
    QCheckBox* m_incidents = nullptr;
    QPushButton* m_refresh = nullptr;
    QWidget* m_providersTab = nullptr;
    SettingsPaneStyle::Form m_providersForm {};
    std::vector<std::string> m_shownKinds;
    std::map<std::string, QCheckBox*> m_providerSwitches;
    ModelsMenuBarDisplay* m_menuBar = nullptr;
    ModelsHistoryGraphTab* m_history = nullptr;
    bool m_onScreen = false;
};

} // namespace tallyvane
