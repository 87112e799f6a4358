#pragma once

#include <QWidget>

#include <map>
#include <string>

#include "Tallyvane/Settings/Panes/ModelsPaneServices.h"

class QCheckBox;

namespace tallyvane {

class SegmentedPicker;

// The models pane's "Dropdown history" tab: whether the usage-history graph shows, where, which
// providers it draws and whether it shades below its lines. The dependent controls are dimmed
// while the graph is off (and a provider's while that provider is off) and keep their stored
// values. Main thread only.
class ModelsHistoryGraphTab : public QWidget {
    Q_OBJECT
public:
    explicit ModelsHistoryGraphTab(const ModelsPaneServices& services, QWidget* parent = nullptr);

    QCheckBox* showGraph() const { return m_show; }
    SegmentedPicker* position() const { return m_position; }
    // "codex", "claude" or "gemini".
    QCheckBox* providerSwitch(const std::string& provider) const { return m_providers.at(provider); }
    QCheckBox* shade() const { return m_shade; }

private:
    void sync();

    UsageStore& m_store;
    QCheckBox* m_show;
    SegmentedPicker* m_position;
    std::map<std::string, QCheckBox*> m_providers;
    QCheckBox* m_shade;
};

} // namespace tallyvane
