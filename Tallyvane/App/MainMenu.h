#pragma once

#include <functional>
#include <span>
#include <string>

#include <QKeySequence>
#include <QObject>

class QAction;
class QMenu;

namespace tallyvane {

class AppEvents;
class AppModel;
class MainWindow;

// The menu bar of the main window: application, File, Edit, View and Window menus. The keys are
// Ctrl where other desktops use Command. Items that act on the current page are enabled only
// while the main window is active and the page offers the action.
class MainMenu : public QObject {
    Q_OBJECT
public:
    // `exportDropdownImages`, given only with the preview flag, adds the developer item
    // "Export Dropdown Images" to the Window menu.
    MainMenu(MainWindow& window, AppModel& model, AppEvents& events, std::function<void()> exportDropdownImages = {});

    // Enables the page commands as the window and the model now stand.
    void validate();

    // "Set Up Tallyvane…"; set by the delegate.
    std::function<void()> onSetUp;

protected:
    // Shown, hidden, activated or deactivated: the window's commands follow.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildApplicationMenu();
    void buildFileMenu();
    void buildEditMenu();
    void buildViewMenu();
    void buildWindowMenu();
    QMenu* addMenu(const QString& title);
    QAction* addItem(QMenu* menu, const QString& title, std::function<void()> action, const QKeySequence& keys = {});
    void showPage(const std::string& page);

    MainWindow& m_window;
    AppModel& m_model;
    AppEvents& m_events;
    std::function<void()> m_exportDropdownImages;
    QAction* m_export = nullptr;
    QAction* m_refresh = nullptr;
    QAction* m_close = nullptr;
};

} // namespace tallyvane
