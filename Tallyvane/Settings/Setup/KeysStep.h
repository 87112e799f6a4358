#pragma once

#include <QWidget>

class QLabel;

namespace tallyvane {

class AppModel;
class WeatherKeysSettings;
class WeatherStore;

// The optional weather keys page of the setup assistant: the settings' keys page under a header,
// with a note while no place is configured to test a key with. Stores nothing itself. Main
// thread only.
class KeysStep : public QWidget {
    Q_OBJECT
public:
    // Without a weather store the keys page is left out.
    KeysStep(AppModel& model, WeatherStore* weather, QWidget* parent = nullptr);

    QLabel* placeNote() const { return m_placeNote; }
    // The keys page; none without a weather store.
    WeatherKeysSettings* keys() const { return m_keys; }

private:
    AppModel& m_model;
    QLabel* m_placeNote;
    WeatherKeysSettings* m_keys = nullptr;
};

} // namespace tallyvane
