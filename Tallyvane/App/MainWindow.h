#pragma once

#include <QMainWindow>

namespace tallyvane {

class AppEvents;
class AppModel;
class DefaultsStore;
class SettingsPaneSlots;

// The one main window. Closing it hides it and drops its content and its native window, which
// showMainWindow builds again at the same size; the widget itself lives until the program ends.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppModel& model, DefaultsStore& defaults, AppEvents& events, const SettingsPaneSlots& panes);

    // Rebuilds the content when it was dropped, then shows, raises and activates the window.
    void showMainWindow();
    // Keeps the window's frame for the next run.
    void saveFrame();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setRoot();

    AppModel& m_model;
    DefaultsStore& m_defaults;
    AppEvents& m_events;
    const SettingsPaneSlots& m_panes;
};

} // namespace tallyvane
