#pragma once

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "Platform/Linux/SecretServiceStore.h"
#include "Platform/Qt/LogindSleepWatcher.h"
#include "Platform/Qt/TerminationSignals.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/GeoClueLocation.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopTask.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/MainThread.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Settings/SettingsPaneSlots.h"
#include "Tallyvane/Settings/Setup/SetupFlow.h"
#include "Tallyvane/StatusItems/DesktopNotifications.h"
#include "Tallyvane/StatusItems/MeterNotifications.h"
#include "Tallyvane/System/SystemMenuPreferences.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

class DefaultsStore;
class DesktopAppearance;
class GeminiSignIn;
class MainMenu;
class MainWindow;
class MeterPresentation;
class SetupAssistant;
class SingleInstance;

// The interactive program: owns the central model and everything that lives for the whole run,
// brings them up in launch() and the first turns of the event loop, and down in terminate(). Main
// thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate(DefaultsStore& defaults, SingleInstance& instance);
    ~AppDelegate() override;

    void launch();
    // Stops the model (the traffic history is written) and keeps the window's frame.
    void terminate();
    void showMainWindow();
    // What a later start of the program asks: every window it has open comes forward, restored
    // when minimised, with the setup assistant while it is open, else the main window, in front.
    void bringWindowsForward();
    // The developer's preview pictures (only with "--capture-menu-bar-previews"): every item's
    // dropdown and face and the meter pages, written into "previews" of the data folder. Returns
    // before anything is written; a request while an export runs starts another, which writes the
    // same files again.
    void renderDropdownImages();
    // Opens the setup assistant, or brings the open one to the front; the main window waits.
    void showSetupAssistant();

private:
    // What the setup assistant's steps act on: the model, the weather store and the system item's
    // preferences.
    SetupFlow::Services setupServices();
    void scheduleStatusUpdate();
    // The launch's steps, in their order.
    void runLaunchStep();
    void makeWindow();
    void buildMainMenu();
    void makePresentation();
    void showStatusItems();
    void showFirstWindow();
    // Holds the launch's next step until the window just shown is exposed (at most a while, for a
    // window manager that never maps it); a start that showed none, or one already exposed, goes
    // on at once.
    void awaitFirstExpose(QWidget* shown);

    DefaultsStore& m_defaults;
    SingleInstance& m_instance;
    // Read what the model's construction and the window need first on threads of their own (see
    // the constructor).
    std::future<void> m_warmUp;
    std::future<void> m_fontWarmUp;
    AppEvents m_events;
    RuntimeJournal m_journal;
    LogindSleepWatcher m_sleep;
    // The user's weather keys; read by the model on a worker.
    std::shared_ptr<SecretServiceStore> m_weatherKeys = std::make_shared<SecretServiceStore>();
    LoopWorkers m_systemWorkers;
    SystemMonitor m_system;
    SystemMenuPreferences m_systemMenu;
    // The computer's position for the weather place; outlives the model.
    GeoClueLocation m_location;
    AppModel m_model;
    DesktopNotifications m_desktopNotifications;
    // The allowance alert, asked with every change of the stored readings.
    MeterNotifications m_notifications;
    TerminationSignals m_termination;
    // The panes the settings page shows for the meters, privacy and about; filled at launch and
    // outliving the window that reads them.
    SettingsPaneSlots m_settingsPanes;
    std::unique_ptr<MainWindow> m_window;
    MainMenu* m_menu = nullptr;
    std::unique_ptr<MeterPresentation> m_presentation;
    // Keeps the application palette in the desktop's scheme, which the tray hears; ends before it.
    std::unique_ptr<DesktopAppearance> m_appearance;
    // The current Gemini sign-in, made when the model asks for one; its window module is loaded
    // only then.
    std::unique_ptr<GeminiSignIn> m_signIn;
    // The open setup assistant; none once it closed.
    QPointer<SetupAssistant> m_setup;
    // Redraws the status items whose face changed, every two seconds on the loops' whole-second
    // wake-ups.
    std::unique_ptr<LoopTimer> m_statusTimer;
    // The status items' two-second update is the program's shared tick: the periodic readings
    // the workers take meanwhile wait for it, and it applies them before the items are drawn.
    std::unique_ptr<MainThread::SharedTick> m_tick;
    static constexpr double kStatusUpdateSeconds = 2;
    static constexpr double kStartTrimSeconds = 60;
    std::unique_ptr<LoopTimer> m_startTrim;
    // Lets go of the dropdowns' code once none has been open for this long.
    static constexpr double kCodeReleaseSeconds = 30;
    std::unique_ptr<LoopTimer> m_codeRelease;
    // The launch's steps still to run, one per turn of the event loop.
    std::deque<std::function<void()>> m_launchSteps;
    // The first window's expose the launch waits for; none: the steps run on.
    QPointer<QObject> m_exposeWait;
    static constexpr int kExposePatienceMilliseconds = 2'000;
    bool m_capturePreviews = false;
    // "--self-check": the check of the launched program, ended with it.
    LoopTask m_selfCheck;
};

} // namespace tallyvane
