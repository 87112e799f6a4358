#include "Tallyvane/App/AppDelegate.h"

#include <malloc.h>

#include <QApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <utility>

#include "MeterCore/AppFiles.h"
#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/Calendar.h"
#include "MeterCore/StoredFile.h"
#include "Platform/Linux/ResidentCode.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Platform/Qt/SingleInstance.h"
#include "Platform/Qt/SystemJournal.h"
#include "Tallyvane/App/DesktopAppearance.h"
#include "Tallyvane/App/GeminiSignIn.h"
#include "Tallyvane/App/MainMenu.h"
#include "Tallyvane/App/MainWindow.h"
#include "Tallyvane/App/MeterPresentation.h"
#include "Tallyvane/App/OverviewPageFactory.h"
#include "Tallyvane/App/PreviewExport.h"
#include "Tallyvane/App/RootView.h"
#include "Tallyvane/App/SettingsPanePlacement.h"
#include "Tallyvane/App/SignInBrowser.h"
#include "Tallyvane/Bandwidth/Dashboard/BandwidthPopoverView.h"
#include "Tallyvane/Kit/MenuDropdown.h"
#include "Tallyvane/Kit/WindowFront.h"
#include "Tallyvane/Model/RunMode.h"
#include "Tallyvane/Model/SelfCheck.h"
#include "Tallyvane/Model/StoredFileJournal.h"
#include "Tallyvane/Models/Analysis/ModelAnalysisView.h"
#include "Tallyvane/Settings/Setup/SetupAssistant.h"
#include "Tallyvane/Weather/Analysis/WeatherAnalysisView.h"
#include "Tallyvane/Weather/Dashboard/MacDashboardContent.h"
#include "Tallyvane/Weather/Dashboard/MacDashboardView.h"

namespace tallyvane {

namespace {

// The preview pictures of the pages: the main window's wide layout, 20 points in from every edge.
constexpr int kPageWidth = 1'240;
constexpr int kPageInset = 20;
constexpr int kSetupPreviewWidth = 640;
// The bandwidth dashboard's picture: the size its preview host opens it at.
constexpr QSize kBandwidthDashboardSize { 440, 860 };

// A resizable dashboard drawn at a fixed size: its sections scroll inside it.
QWidget* atHeight(QWidget* view, int height)
{
    view->setFixedHeight(height);
    return view;
}

// Calls `done` once, at the window's first expose or after `patience` milliseconds, whichever
// comes first.
class ExposeWait : public QObject {
public:
    ExposeWait(QWindow& window, int patience, QObject* parent, std::function<void()> done)
        : QObject(parent)
        , m_window(&window)
        , m_done(std::move(done))
    {
        window.installEventFilter(this);
        QTimer::singleShot(patience, this, [this] { finish(); });
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_window && m_window->isExposed())
            finish();
        return false;
    }

private:
    void finish()
    {
        if (!m_done)
            return;
        if (m_window)
            m_window->removeEventFilter(this);
        std::exchange(m_done, nullptr)();
    }

    QPointer<QWindow> m_window;
    std::function<void()> m_done;
};

std::optional<std::filesystem::path> journalFolder()
{
    try {
        return AppFiles::folder("cache");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void logReliability(LogLevel level, std::string_view message)
{
    SystemJournal::send(level == LogLevel::error ? SystemJournal::Priority::error : SystemJournal::Priority::info,
        "Reliability", message);
}

} // namespace

AppDelegate::AppDelegate(DefaultsStore& defaults, SingleInstance& instance)
    : m_defaults(defaults)
    , m_instance(instance)
    // The time-zone database (the weather client's calendar) and the TLS library (the provider
    // clients), which the model's construction asks for next, and the desktop's fonts (the font
    // configuration's files, about a seventh of the main thread's work to the first window), which
    // the window's first step asks for, cost the main thread milliseconds each when it is the
    // first to ask; read here, beside each other, they are ready by the time the model or the
    // window asks, or it waits for them without working.
    , m_warmUp(std::async(std::launch::async,
          [] {
              Calendar::current();
              BoundedHTTP::initialiseLibrary();
          }))
    , m_fontWarmUp(std::async(std::launch::async, [] { QFontDatabase::families(); }))
    , m_journal(journalFolder(), Clock::system(), logReliability)
    , m_system(SystemMonitor::Services { defaults, LoopClock::system(), m_systemWorkers })
    , m_systemMenu(defaults, m_events)
    , m_location(QDBusConnection::systemBus(), LoopClock::system(), QStringLiteral("tallyvane"))
    , m_model(AppModelServices { .defaults = defaults,
          .journal = m_journal,
          .events = m_events,
          .sleep = &m_sleep,
          .keys = m_weatherKeys,
          .models = ModelServices { .openPage = SignInBrowser::open },
          .system = &m_system,
          .location = &m_location })
    , m_notifications(defaults, m_desktopNotifications)
{
    // The files loaded before this (the settings, the caches read so far) are journalled now; the
    // stores' threads still reading journal theirs as they end.
    journalStoredFileNotices(m_journal);
}

AppDelegate::~AppDelegate()
{
    StoredFile::setNoticeSink({});
}

void AppDelegate::launch()
{
    connect(&m_instance, &SingleInstance::showRequested, this, [this](const QString& activationToken) {
        // The Wayland platform activates the next window it raises with this token, and then
        // forgets it; elsewhere it is not read, so it is not left for children to inherit.
        if (!activationToken.isEmpty() && QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
            qputenv("XDG_ACTIVATION_TOKEN", activationToken.toLatin1());
        bringWindowsForward();
    });
    connect(&m_termination, &TerminationSignals::terminationRequested, qApp, &QApplication::quit);

    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments())
        arguments.push_back(argument.toStdString());
    m_capturePreviews = hasFlag(arguments, Flags::captureMenuBarPreviews);
    if (const auto delay = PreviewImages::exportDelay(arguments))
        QTimer::singleShot(*delay, this, &AppDelegate::renderDropdownImages);

    // Each step runs in a turn of the event loop of its own, in this order: together they hold the
    // main thread for a long stretch before the first frame; apart, the loop takes the window
    // system's events, a later start's request and D-Bus answers between them. The panel items
    // draw their faces (every size a panel picks from) and register once the window is on the
    // screen: a user waits for the window, not for the panel.
    m_launchSteps = { [this] { makeWindow(); }, [this] { makePresentation(); }, [this] { m_model.start(); },
        [this] { showFirstWindow(); }, [this] { showStatusItems(); } };
    // Once launched, beside the running collectors, whose holdings it reports.
    if (hasFlag(arguments, Flags::selfCheck))
        m_launchSteps.push_back([this] {
            m_selfCheck.start([this](std::stop_token stop) {
                return SelfCheck::runAndWrite(LoopGuard<AppModel>(std::move(stop), &m_model));
            });
        });
    runLaunchStep();
}

void AppDelegate::runLaunchStep()
{
    QTimer::singleShot(0, this, [this] {
        if (m_launchSteps.empty())
            return;
        const auto step = std::move(m_launchSteps.front());
        m_launchSteps.pop_front();
        step();
        if (!m_exposeWait)
            runLaunchStep();
    });
}

void AppDelegate::awaitFirstExpose(QWidget* shown)
{
    QWindow* window = shown && shown->isVisible() ? shown->windowHandle() : nullptr;
    if (!window || window->isExposed())
        return;
    m_exposeWait = new ExposeWait(*window, kExposePatienceMilliseconds, this, [this] {
        m_exposeWait->deleteLater();
        m_exposeWait = nullptr;
        runLaunchStep();
    });
}

void AppDelegate::makeWindow()
{
    m_window = std::make_unique<MainWindow>(m_model, m_defaults, m_events, m_settingsPanes);
    buildMainMenu();

    m_model.onOpenWindow = [self = QPointer(this)] {
        if (self)
            self->showMainWindow();
    };
    // An open window is brought to the front; otherwise a new window process starts.
    m_model.onGeminiSignIn = [self = QPointer(this)] {
        if (!self)
            return;
        if (!self->m_signIn)
            self->m_signIn
                = std::make_unique<GeminiSignIn>(self->m_model, GeminiSignIn::standardOptions(self->m_model));
        self->m_signIn->show();
    };
    m_model.onStopGeminiSignIn = [self = QPointer(this)] {
        if (self && self->m_signIn)
            self->m_signIn->close();
    };
    m_model.onEndGeminiSignIn = [self = QPointer(this)](std::function<void()> ended) {
        if (self && self->m_signIn)
            self->m_signIn->end(std::move(ended));
        else
            ended();
    };

    connect(&m_model, &AppModel::changed, this, [this](AppModelField field) {
        if (field != AppModelField::modelReadings)
            return;
        const auto& readings = m_model.state().modelReadings;
        if (const auto codex = readings.find("codex"); codex != readings.end())
            m_notifications.notifyIfNeeded(codex->second);
    });
}

void AppDelegate::buildMainMenu()
{
    std::optional<MainMenu::DeveloperItems> developer;
    if (m_capturePreviews)
        developer = MainMenu::DeveloperItems { .toggleDropdown =
                                                   [self = QPointer(this)](const std::string& id) {
                                                       if (!self || !self->m_presentation)
                                                           return;
                                                       if (const auto module = moduleFromRawValue(id))
                                                           self->m_presentation->openPopover(*module);
                                                       else
                                                           self->m_presentation->openSystemMenu();
                                                   },
            .exportDropdownImages =
                [self = QPointer(this)] {
                    if (self)
                        self->renderDropdownImages();
                } };
    m_menu = new MainMenu(*m_window, m_model, m_events, std::move(developer));
}

void AppDelegate::makePresentation()
{
    m_presentation = std::make_unique<MeterPresentation>(MeterPresentation::Services { .model = m_model,
        .defaults = m_defaults,
        .events = m_events,
        .openSettings =
            [self = QPointer(this)](Module module) {
                if (!self)
                    return;
                self->m_model.openSettings(std::string(rawValue(module)));
                self->showMainWindow();
            },
        .quit = [] { QApplication::quit(); },
        .system = &m_system,
        .systemMenu = &m_systemMenu,
        .sleep = &m_sleep,
        .notifications = &m_desktopNotifications,
        .capturePreviews = m_capturePreviews });
    // The window and the dropdowns follow the scheme the panel faces are drawn in; the palette in
    // force now is the platform's, since the program has set none yet.
    m_appearance = std::make_unique<DesktopAppearance>(m_presentation->tray().colourScheme());
    placeSettingsPanes(m_settingsPanes, *m_presentation, m_notifications);
    // The frame shows its meters once the presentation, which owns their stores, exists.
    m_model.setPresentation(m_presentation.get());
    // Once the dropdowns have been closed for a while, the kept ones are let go, with the heap they
    // held and the pages of the code that built and drew them: at rest the program holds what it
    // held before any opening. Not at once: a user who opens one dropdown after another finds each
    // built and that code resident. Queued, so the closing has ended first.
    connect(
        &m_presentation->tray(), &StatusItemTray::dropdownsIdle, this,
        [this] {
            m_codeRelease = LoopClock::system().after(Seconds(kCodeReleaseSeconds), [this] {
                m_presentation->tray().releaseHiddenDropdowns();
                ::malloc_trim(0);
                ResidentCode::release();
            });
        },
        Qt::QueuedConnection);
    connect(&m_presentation->tray(), &StatusItemTray::popupShown, this, [this] { m_codeRelease.reset(); });
}

void AppDelegate::showStatusItems()
{
    m_presentation->updateStatusItems();
    scheduleStatusUpdate();
    // The start's first fetches, reads and scans leave freed pages in the allocator's arenas, which
    // it keeps unless asked, and the code they ran mapped; once they are done, both are let go.
    m_startTrim = LoopClock::system().after(Seconds(kStartTrimSeconds), [] {
        ::malloc_trim(0);
        ResidentCode::release();
    });
}

void AppDelegate::showFirstWindow()
{
    m_menu->onSetUp = [self = QPointer(this)] {
        if (self)
            self->showSetupAssistant();
    };
    if (SetupAssistant::shouldShow(m_defaults, m_model.state().settings))
        showSetupAssistant();
    else
        showMainWindow();
    awaitFirstExpose(m_setup ? static_cast<QWidget*>(m_setup.data()) : m_window.get());
}

void AppDelegate::showSetupAssistant()
{
    if (!m_setup) {
        m_setup = new SetupAssistant(setupServices(), m_defaults, [self = QPointer(this)] {
            if (!self)
                return;
            if (self->m_setup)
                self->m_setup->deleteLater();
            self->m_setup = nullptr;
            self->m_model.setSelection("overview");
            self->showMainWindow();
        });
    }
    m_window->hide();
    m_setup->present();
}

void AppDelegate::scheduleStatusUpdate()
{
    if (!m_tick)
        m_tick = std::make_unique<MainThread::SharedTick>(Seconds(kStatusUpdateSeconds));
    m_statusTimer = LoopClock::system().after(Seconds(kStatusUpdateSeconds), [this] {
        m_tick->turn();
        if (m_presentation)
            m_presentation->updateStatusItems();
        scheduleStatusUpdate();
    });
}

void AppDelegate::terminate()
{
    m_selfCheck.cancel();
    m_statusTimer.reset();
    m_tick.reset(); // what it still holds is posted
    m_startTrim.reset();
    m_codeRelease.reset();
    if (m_presentation)
        m_presentation->tearDown();
    m_signIn.reset();
    m_model.terminate();
    if (m_window && m_window->isVisible())
        m_window->saveFrame();
}

void AppDelegate::showMainWindow()
{
    // Before the launch made the window, its last step shows it anyway.
    if (m_window)
        m_window->showMainWindow();
}

void AppDelegate::bringWindowsForward()
{
    // The open setup assistant is the one in front (the main window waits for it, hidden); else
    // the main window, shown again when it was closed. Every other open window comes too.
    QWidget* front = m_setup ? static_cast<QWidget*>(m_setup.data()) : m_window.get();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != front && WindowFront::isOpenWindow(*window))
            WindowFront::bring(*window, false);
    if (m_setup)
        m_setup->present();
    else
        showMainWindow();
}

void AppDelegate::renderDropdownImages()
{
    if (!m_capturePreviews || !m_presentation)
        return;
    std::filesystem::path folder;
    try {
        folder = AppFiles::folder("previews");
    } catch (const std::exception&) {
        return;
    }
    m_presentation->exportMenuBarImages(folder);

    auto* pictures = new PreviewExport(folder, this);
    const StatusDropdownHooks hooks { .close = [] {}, .onResize = [] {}, .openWindow = [] {} };
    for (StatusItem* item : m_presentation->tray().items())
        pictures->add(item->id() + "-dropdown", item->makeDropdown(hooks), MenuDropdown::width);
    for (const auto& [page, name] : { std::pair { FramePage::weather, "weather-page" },
             std::pair { FramePage::models, "models-page" }, std::pair { FramePage::system, "system-page" } }) {
        if (QWidget* view = makeMeterPage(m_model, m_defaults, m_events, m_settingsPanes, page))
            pictures->add(name, view, kPageWidth, kPageInset);
    }
    // Each of the bandwidth meter's three pages, whichever one is stored.
    for (const auto& [page, name] : { std::pair { "traffic", "bandwidth-page" },
             std::pair { "network", "bandwidth-network-page" }, std::pair { "speed", "bandwidth-speed-page" } })
        if (QWidget* view = makeBandwidthPage(m_model, m_defaults, m_events, page))
            pictures->add(name, view, kPageWidth, kPageInset);
    // The dashboards and analysis pages that no window opens yet, over the same stores.
    const QSize weatherDashboard = MacDashboardContent::kDefaultSize.toSize();
    pictures->add("weather-dashboard",
        atHeight(
            new MacDashboardView([] {}, m_presentation->weather(), [] {}, [](QSizeF) {}), weatherDashboard.height()),
        weatherDashboard.width());
    pictures->add("bandwidth-dashboard",
        atHeight(new BandwidthPopoverView(
                     m_presentation->bandwidth(), [] {}, [](QSizeF) {}),
            kBandwidthDashboardSize.height()),
        kBandwidthDashboardSize.width());
    pictures->add("weather-analysis",
        new WeatherAnalysisView({ .model = m_model, .store = m_presentation->weather(), .defaults = m_defaults }),
        kPageWidth, kPageInset);
    pictures->add("models-analysis",
        new ModelAnalysisView({ .model = m_model, .store = m_presentation->usage(), .defaults = m_defaults }),
        kPageWidth, kPageInset);
    // The overview in both of its layouts, two columns of meter cards and one, with the setup
    // assistant's five steps between them.
    pictures->add("overview", makeOverviewPage(m_model, m_defaults, *m_presentation, true), kPageWidth, kPageInset);
    for (const auto& [name, view] : SetupAssistant::previewPages(setupServices()))
        pictures->add(name, view, kSetupPreviewWidth);
    pictures->add("overview-narrow", makeOverviewPage(m_model, m_defaults, *m_presentation, true), 600, kPageInset);
    pictures->start();
}

SetupFlow::Services AppDelegate::setupServices()
{
    return { .model = m_model, .weather = &m_presentation->weather(), .systemMenu = &m_systemMenu };
}

} // namespace tallyvane
