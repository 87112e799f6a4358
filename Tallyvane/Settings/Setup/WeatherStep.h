#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "WeatherCore/WeatherViewRecords.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace tallyvane {

class AppModel;
class SegmentedPicker;
class LocationSearchService;
class WeatherStore;

// The weather page of the setup assistant: the current location or a searched city as the forecast
// place, whether the first forecast came, and Celsius or Fahrenheit. Only the search field's state
// is its own; everything chosen goes to the central model and the weather store at once. Main
// thread only.
class WeatherStep : public QWidget {
    Q_OBJECT
public:
    // The pause after the last keystroke before a place is looked up.
    static constexpr int kSearchPauseMs = 350;

    WeatherStep(AppModel& model, WeatherStore* weather, QWidget* parent = nullptr);
    ~WeatherStep() override;

    QLineEdit* queryField() const { return m_query; }
    QPushButton* currentLocationButton() const { return m_current; }
    const std::vector<WeatherLocation>& results() const { return m_results; }
    bool searching() const { return m_searching; }
    const std::optional<std::string>& searchMessage() const { return m_searchMessage; }
    SegmentedPicker* temperaturePicker() const { return m_units; }
    // The "Forecast location" card's line; none without a place.
    std::optional<QString> forecastLine() const;
    // The pending lookup's timer (runs while a lookup waits for the typing to pause).
    const QTimer& searchPause() const { return m_pause; }

    // Runs on every change of the query: clears what the last query found and, unless the trimmed
    // query is empty, looks it up once the typing pauses.
    void startSearch();
    // What the pause's end does: the lookup of the current query.
    void searchNow();
    void choose(const WeatherLocation& location);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QCoro::Task<> runSearch(QPointer<WeatherStep> step, std::uint64_t generation, std::string query);
    void sync();
    void showResults();

    AppModel& m_model;
    WeatherStore* m_weather;
    std::unique_ptr<LocationSearchService> m_search;
    QTimer m_pause;
    std::uint64_t m_generation = 0;
    std::vector<WeatherLocation> m_results;
    bool m_searching = false;
    std::optional<std::string> m_searchMessage;

    QWidget* m_placeCard = nullptr;
    QVBoxLayout* m_placeHolder;
    QPushButton* m_current;
    QProgressBar* m_locating;
    QLabel* m_locationMessage;
    QLineEdit* m_query;
    QProgressBar* m_searchProgress;
    QLabel* m_searchMessageLabel;
    QVBoxLayout* m_resultRows;
    SegmentedPicker* m_units;
};

} // namespace tallyvane
