#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class QVBoxLayout;

namespace tallyvane {

class AppModel;
class SegmentedPicker;

// A meter picker ("Weather", "Bandwidth", "Models") over that meter's full settings pane. The
// choice is the central model's settings section; showing the view turns "general" into
// "weather", and any section that is not a meter shows the weather pane with nothing picked.
// Main thread only.
class MeterAppearanceSettings : public QWidget {
    Q_OBJECT
public:
    struct Services {
        AppModel& model;
        // The full settings pane of "weather", "bandwidth" or "models"; the stores belong to the
        // presentation, so this is asked only while the central model holds one.
        std::function<QWidget*(const std::string& meter)> meterPane;
    };

    explicit MeterAppearanceSettings(const Services& services, QWidget* parent = nullptr);

    SegmentedPicker* meterPicker() const { return m_picker; }
    // The pane below the picker; null while the presentation is gone.
    QWidget* shownPane() const { return m_pane; }
    // The meter whose pane a section shows.
    static std::string meterOf(const std::string& section);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();

    Services m_services;
    SegmentedPicker* m_picker;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_pane;
    std::string m_paneMeter;
};

} // namespace tallyvane
