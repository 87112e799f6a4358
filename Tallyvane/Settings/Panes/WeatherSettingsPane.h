#pragma once

#include <QWidget>

#include <functional>

#include "WeatherCore/WeatherSettings.h"

class QCheckBox;
class QLabel;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace tallyvane {

class AppEvents;
class AppModel;
class DefaultsStore;
class SegmentedPicker;
class WeatherLocationsTab;
class WeatherSourcesTab;
class WeatherStore;

// The weather meter's settings: the tabs "Forecast" (units, forecast display, refresh interval),
// "Locations" and "Sources", or only the weather item's panel look (`menuBarOnly`). Every control
// but the source-agreement switch edits one field of the store's settings through the store, which
// stores them and asks the central model for a new fetch only when the interval changed; the
// agreement switch is one user default of its own. Main thread only.
class WeatherSettingsPane : public QWidget {
    Q_OBJECT
public:
    struct Services {
        WeatherStore& store;
        AppModel& model;
        DefaultsStore& defaults;
        AppEvents& events;
        bool menuBarOnly = false;
    };
    static constexpr const char* kAgreementKey = "weatherShowAgreement";

    explicit WeatherSettingsPane(const Services& services, QWidget* parent = nullptr);

    // The controls, for tests and the desktop preview; those of the other variant are null.
    QTabWidget* tabs() const { return m_tabs; }
    SegmentedPicker* temperatureUnit() const { return m_temperature; }
    SegmentedPicker* windSpeed() const { return m_wind; }
    QCheckBox* trendGraph() const { return m_trend; }
    QCheckBox* hourlyCards() const { return m_hourly; }
    QCheckBox* alerts() const { return m_alerts; }
    QCheckBox* cloudSync() const { return m_cloudSync; }
    QSpinBox* refreshInterval() const { return m_interval; }
    QLabel* refreshLabel() const { return m_intervalLabel; }
    QCheckBox* condition() const { return m_condition; }
    QCheckBox* agreement() const { return m_agreement; }
    QSlider* fontSize() const { return m_fontSize; }
    QLabel* fontSizeText() const { return m_fontSizeText; }
    QSlider* iconSize() const { return m_iconSize; }
    QLabel* iconSizeText() const { return m_iconSizeText; }
    WeatherLocationsTab* locations() const { return m_locations; }
    WeatherSourcesTab* sources() const { return m_sources; }

private:
    void buildForecast(QTabWidget& tabs);
    void buildMenuBar();
    void change(const std::function<void(WeatherSettings&)>& edit);
    void sync();

    WeatherStore& m_store;
    DefaultsStore& m_defaults;
    AppEvents& m_events;
    QTabWidget* m_tabs = nullptr;
    SegmentedPicker* m_temperature = nullptr;
    SegmentedPicker* m_wind = nullptr;
    QCheckBox* m_trend = nullptr;
    QCheckBox* m_hourly = nullptr;
    QCheckBox* m_alerts = nullptr;
    QCheckBox* m_cloudSync = nullptr;
    QSpinBox* m_interval = nullptr;
    QLabel* m_intervalLabel = nullptr;
    QCheckBox* m_condition = nullptr;
    QCheckBox* m_agreement = nullptr;
    QSlider* m_fontSize = nullptr;
    QLabel* m_fontSizeText = nullptr;
    QSlider* m_iconSize = nullptr;
    QLabel* m_iconSizeText = nullptr;
    WeatherLocationsTab* m_locations = nullptr;
    WeatherSourcesTab* m_sources = nullptr;
};

} // namespace tallyvane
