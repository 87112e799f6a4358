#pragma once

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QVBoxLayout;

namespace tallyvane {

struct SettingsContext;

// The panel settings: a picker of one meter, whether that meter's item shows in the panel, and
// the meter's own panel settings. The system item's visibility lives in its preferences, the other
// three in the settings record. Keeps no state; follows the model and the system preferences.
// Main thread only.
class MenuBarPane : public QWidget {
    Q_OBJECT
public:
    // The picker's segments, in order, by the meter each chooses.
    static constexpr std::array<const char*, 4> kMeters { "weather", "bandwidth", "models", "system" };

    explicit MenuBarPane(const SettingsContext& context, QWidget* parent = nullptr);

    QButtonGroup* meterPicker() const { return m_picker; }
    QCheckBox* visibleSwitch() const { return m_visible; }
    // The chosen meter's settings below the footnote; none when its view is not there.
    QWidget* meterSettings() const { return m_settings; }

private:
    void sync();
    void rebuildSettings();
    void setVisibleItem(bool visible);

    const SettingsContext& m_context;
    QButtonGroup* m_picker;
    QCheckBox* m_visible;
    QVBoxLayout* m_settingsHolder;
    QPointer<QWidget> m_settings;
    std::string m_shownMeter;
};

} // namespace tallyvane
