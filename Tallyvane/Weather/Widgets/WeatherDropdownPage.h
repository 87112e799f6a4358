#pragma once

#include <QPointer>

#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/StatusItems/StatusItem.h"

class QLabel;

namespace tallyvane {

class AppModel;
class MenuFooter;
class WeatherStore;

// The weather dropdown as far as it goes yet: the place, the current condition drawn large with
// the title text, the store's status line and the footer (age of the newest forecast as a refresh
// button, "Open Tallyvane"). Follows every change of the store. Main thread only.
class WeatherDropdownPage : public MenuDropdownPage {
    Q_OBJECT
public:
    WeatherDropdownPage(AppModel& model, WeatherStore& store, StatusDropdownHooks hooks, QWidget* parent = nullptr);

    QString placeText() const;
    QString conditionText() const;
    QString statusText() const;

private:
    void reload();

    AppModel& m_model;
    WeatherStore& m_store;
    StatusDropdownHooks m_hooks;
    QLabel* m_place;
    QLabel* m_icon;
    QLabel* m_condition;
    QLabel* m_status;
    QPointer<MenuFooter> m_footer;
};

} // namespace tallyvane
