#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "Tallyvane/Settings/Panes/LocationSearch.h"
#include "Tallyvane/Settings/Panes/SettingsPaneStyle.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tallyvane {

class MacLocationRow;

// The weather pane's "Locations" tab: a place search whose results can be kept, the current
// location (which follows the computer) and the saved places, each selectable, the saved ones
// deletable. The places themselves are the weather store's; the tab shows them and passes the
// user's actions on. Main thread only.
class WeatherLocationsTab : public QWidget {
    Q_OBJECT
public:
    using Services = LocationSearch::Services;

    explicit WeatherLocationsTab(const Services& services, QWidget* parent = nullptr);

    LocationSearch& search() { return m_search; }
    QLineEdit* searchField() const { return m_field; }
    // The status line under the field as shown; empty when hidden.
    QString statusText() const;
    // The titles of the sections below the search, in order.
    QStringList sectionTitles() const;
    // The place rows as shown, in order.
    std::vector<MacLocationRow*> rows() const;
    QPushButton* updateButton() const { return m_update; }
    std::vector<QPushButton*> deleteButtons() const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void showStatus();
    void buildResults();
    void buildPlaces();
    QFormLayout* placeSection(const QString& title);
    void updateCurrentLocation();
    void deleteSavedLocation(std::size_t offset);

    WeatherStore& m_store;
    LocationSearch m_search;
    SettingsPaneStyle::Form m_form;
    QLineEdit* m_field;
    QLabel* m_status;
    QProgressBar* m_busy;
    QWidget* m_statusRow = nullptr;
    std::vector<QPointer<QGroupBox>> m_sections;
    QPointer<QPushButton> m_update;
};

} // namespace tallyvane
