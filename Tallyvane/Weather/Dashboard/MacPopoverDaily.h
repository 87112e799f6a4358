#pragma once

#include <QWidget>

#include <set>
#include <vector>

#include "Tallyvane/Weather/Dashboard/DailyListContent.h"

class QPushButton;
class QSpacerItem;
class QVBoxLayout;

namespace tallyvane {

// The weather dashboard's day list: three days until the user asks for up to ten, each row a
// button that opens the day's condition and sun times, each day's span on a scale shared by all
// days. Keeps only which days are open and whether all show. New values are set on the rows there
// are; rows are added or dropped only as the number shown changes. Main thread only.
class MacPopoverDaily : public QWidget {
    Q_OBJECT
public:
    explicit MacPopoverDaily(QWidget* parent = nullptr);

    void setValues(std::vector<DailyForecast> days, const WeatherSettings& settings, Date now);
    void toggleDay(Date date);
    void toggleShowsAll();

    bool showsAll() const { return m_showsAll; }
    const std::set<Date>& expanded() const { return m_expanded; }
    // The row buttons in order, and the show-more button when there is one.
    const std::vector<QPushButton*>& rowButtons() const { return m_rows; }
    QPushButton* showMoreButton() const;

private:
    void refresh();

    std::vector<DailyForecast> m_days;
    WeatherSettings m_settings;
    Date m_now {};
    bool m_showsAll = false;
    std::set<Date> m_expanded;
    QVBoxLayout* m_column;
    QWidget* m_body;
    QVBoxLayout* m_list; // the rows, each open day's details under its row
    QSpacerItem* m_gap; // above the show-more button while it shows
    QPushButton* m_showMore;
    std::vector<QPushButton*> m_rows;
};

} // namespace tallyvane
