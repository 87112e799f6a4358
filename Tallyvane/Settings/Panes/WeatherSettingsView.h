#pragma once

#include <QWidget>

#include <functional>

#include "WeatherCore/WeatherSettings.h"

class QCheckBox;
class QLabel;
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
// "Locations" and "Sources", or only the weather item's panel look (`menuBarOnly`), which says what
// the square face shows: no choice there changes it. Every control edits one field of the store's
// settings through the store, which stores them and asks the central model for a new fetch only
// when the interval changed. Main thread only.
class WeatherSettingsView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        WeatherStore& store;
        AppModel& model;
        DefaultsStore& defaults;
        AppEvents& events;
        bool menuBarOnly = false;
    };
    explicit WeatherSettingsView(const Services& services, QWidget* parent = nullptr);

    // The controls, for tests and the desktop preview; those of the other variant are null.
    QTabWidget* tabs() const { return m_tabs; }
    SegmentedPicker* temperatureUnit() const { return m_temperature; }
    SegmentedPicker* windSpeed() const { return m_wind; }
    QCheckBox* trendGraph() const { return m_trend; }
    QCheckBox* hourlyCards() const { return m_hourly; }
    QCheckBox* alerts() const { return m_alerts; }
    QSpinBox* refreshInterval() const { return m_interval; }
    QLabel* refreshLabel() const { return m_intervalLabel; }
    // What the panel variant says of the square face.
    QLabel* panelNote() const { return m_panelNote; }
    WeatherLocationsTab* locations() const { return m_locations; }
    WeatherSourcesTab* sources() const { return m_sources; }

private:
    void buildForecast(QTabWidget& tabs);
    void buildMenuBar();
    void change(const std::function<void(WeatherSettings&)>& edit);
    void sync();

    WeatherStore& m_store;
    QTabWidget* m_tabs = nullptr;
    SegmentedPicker* m_temperature = nullptr;
    SegmentedPicker* m_wind = nullptr;
    QCheckBox* m_trend = nullptr;
    QCheckBox* m_hourly = nullptr;
    QCheckBox* m_alerts = nullptr;
    QSpinBox* m_interval = nullptr;
    QLabel* m_intervalLabel = nullptr;
    QLabel* m_panelNote = nullptr;
    WeatherLocationsTab* m_locations = nullptr;
    WeatherSourcesTab* m_sources = nullptr;
};

} // namespace tallyvane
