#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include <QKeySequence>
#include <QObject>
#include <QSize>

#include "Tallyvane/App/ReviewAppearance.h"
#include "Tallyvane/Model/MeterWindowCommand.h"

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
    // What the developer's review items of the Window menu do outside the window; given only with
    // the preview flag.
    struct DeveloperItems {
        // Opens or closes the dropdown of the panel item with this id.
        std::function<void(const std::string& id)> toggleDropdown;
        std::function<void()> exportDropdownImages;
    };
    // The window sizes the review items set: the smallest the window takes, and a common one.
    static constexpr QSize kNarrowReview { 820, 600 };
    static constexpr QSize kStandardReview { 900, 702 };

    MainMenu(MainWindow& window, AppModel& model, AppEvents& events, std::optional<DeveloperItems> developer = {});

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
    void addDeveloperItems(QMenu* menu);
    QMenu* addMenu(const QString& title);
    QAction* addItem(QMenu* menu, const QString& title, std::function<void()> action, const QKeySequence& keys = {});
    void showPage(const std::string& page);
    // The items' actions.
    void showWindow();
    void showSettings();
    void showSetup();
    void closeWindow();
    void refreshSelection();
    // Hands the command to the page the window shows.
    void postWindowCommand(MeterWindowCommand command);
    // The developer's review items: a meter's dropdown, the window under a review palette or at a
    // review size.
    struct SizeReview {
        const char* title;
        QSize size;
        bool overview; // the "Current page" items keep the page
    };
    void openMeter(const std::string& id);
    void openSystemMeter();
    void inspectAppearance(ReviewAppearance appearance);
    void inspectOverview(const SizeReview& review);

    MainWindow& m_window;
    AppModel& m_model;
    AppEvents& m_events;
    std::optional<DeveloperItems> m_developer;
    QAction* m_export = nullptr;
    QAction* m_refresh = nullptr;
    QAction* m_close = nullptr;
};

} // namespace tallyvane
