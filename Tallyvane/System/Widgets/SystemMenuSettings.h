#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QWidget>

namespace tallyvane {

class SystemMenuPreferences;

// The system item's settings pane: which figures it shows (the last one shown cannot be switched
// off), its drawing style and its text size. Every control writes straight into the preferences,
// which store and announce the change. Main thread only.
class SystemMenuSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kFootnote = "CPU is a 30-second average. The memory colour is System\u2019s own "
                                             "pressure level: green normal, amber warning, red critical.";

    explicit SystemMenuSettings(SystemMenuPreferences& preferences, QWidget* parent = nullptr);

    QCheckBox* cpuSwitch() const { return m_cpu; }
    QCheckBox* memorySwitch() const { return m_memory; }
    QButtonGroup* styles() const { return m_styles; }
    QSlider* textSize() const { return m_size; }
    QLabel* textSizeLabel() const { return m_sizeLabel; }

private:
    void sync();

    SystemMenuPreferences& m_preferences;
    QCheckBox* m_cpu;
    QCheckBox* m_memory;
    QButtonGroup* m_styles;
    QSlider* m_size;
    QLabel* m_sizeLabel;
};

} // namespace tallyvane
