#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QWidget>

namespace tallyvane {

class SystemMenuPreferences;

// The system item's settings pane: which figures it shows (the last one shown cannot be switched
// off) and its drawing style, and what the panel's square face shows. Every control writes straight
// into the preferences, which store and announce the change. Main thread only.
class SystemMenuSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kFootnote = "CPU is a 30-second average. The memory colour is System\u2019s own "
                                             "pressure level: green normal, amber warning, red critical.";
    static constexpr const char* kPanelNote
        = "The panel gives the system item a square of its own size, so each style fills it: compact stacks the "
          "CPU and memory percents, graph shows the latest CPU bars beside the pressure bar, and numbers stacks "
          "the CPU figure over the pressure dot and swap. Point at it for every figure.";

    explicit SystemMenuSettings(SystemMenuPreferences& preferences, QWidget* parent = nullptr);

    QCheckBox* cpuSwitch() const { return m_cpu; }
    QCheckBox* memorySwitch() const { return m_memory; }
    QButtonGroup* styles() const { return m_styles; }

private:
    void sync();

    SystemMenuPreferences& m_preferences;
    QCheckBox* m_cpu;
    QCheckBox* m_memory;
    QButtonGroup* m_styles;
};

} // namespace tallyvane
