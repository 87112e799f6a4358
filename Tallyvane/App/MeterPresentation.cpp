/*
 * Joins the meters' models and their panel items to one tray, which draws the items and opens
 * their dropdowns. An announced change of presentation first applies the preferences and tells the
 * meters' listeners, and then redraws the items on a later turn of the event loop. Beside this
 * runs the briefing: changes in its sources mark it stale, and briefingSources gathers the current
 * data when it asks. The system monitor is optional, and the parts that depend on it are left out
 * when it is absent.
 */
#include "Tallyvane/App/MeterPresentation.h"

#include "Tallyvane/App/PreviewExport.h"

#include "Platform/Linux/DesktopApplications.h"

#include "MeterCore/AppFiles.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Bandwidth/Page/AppDetailView.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuNames.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/StatusItems/StatusPopoverGeometry.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

namespace {

// Without a system monitor recordInternetCheck stays empty. With one, the callback holds a bare
// pointer, so the monitor must outlive the bandwidth model that calls it.
BandwidthModelServices bandwidthServices(const MeterPresentation::Services& services)
{
    BandwidthModelServices bandwidth { .sleep = services.sleep, .notifications = services.notifications };
    // The system meter keeps the connectivity checks for its response history.
    if (auto* system = services.system)
        bandwidth.recordInternetCheck
            = [system](bool success, double milliseconds) { system->recordInternetCheck(success, milliseconds); };
    return bandwidth;
}

// "--capture-menu-bar-previews": every opened dropdown's geometry goes to "cache/popover-geometry".
decltype(StatusItemTray::Services::dropdownPlaced) geometryRecorder(bool requested)
{
    // Without the request the tray gets an empty function and nothing is recorded.
    if (!requested)
        return {};
    return [](const StatusDropdown& dropdown, const std::optional<QRect>& item, const std::string& id,
               const std::string& phase, const std::string& event) {
        // The folder is looked up anew for each record, and a failure there or in the writing
        // stays here instead of reaching the tray in the middle of placing a dropdown.
        try {
            StatusPopoverGeometry::record(dropdown, { .button = item, .id = id, .phase = phase, .event = event },
                AppFiles::folder("cache/popover-geometry"));
        } catch (const std::exception&) {
            // No folder, no record: a developer aid.
        }
    };
}

} // namespace

// The parameter is moved into m_services, so the other initialisers read the member. Members are
// initialised in the order of their declaration, not of this list: m_services has to come before
// those that read it, and m_applications before the application catalogue and the icons that share
// it.
MeterPresentation::MeterPresentation(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_weather({ .model = m_services.model, .defaults = m_services.defaults, .events = m_services.events })
    , m_weatherItem(m_services.model, m_weather)
    , m_bandwidth(m_services.model, bandwidthServices(m_services))
    , m_modelsUsage(m_services.model, m_services.sleep)
    , m_applications(std::make_shared<DesktopApplications>())
    , m_bandwidthApps([applications = m_applications] { return applications->catalogue(); })
    , m_bandwidthItem({ .bandwidth = m_bandwidth,
          .defaults = m_services.defaults,
          .applications = m_bandwidthApps,
          .system = m_services.system,
          .openAppDetail = [this](const AppBandwidth& row) { AppDetailWindow::open(m_bandwidth, row); } })
    , m_usage({ .model = m_services.model,
          .defaults = m_services.defaults,
          .events = m_services.events,
          .sleep = m_services.sleep })
    , m_usageItem({ .model = m_services.model,
          .usage = m_usage,
          .local = { [this](LocalUsageTool tool) { return m_modelsUsage.localUsage().hourIndex(tool); },
              [this](LocalUsageTool tool) { return m_modelsUsage.localUsage().hasFolder(tool); } } })
    , m_appIcons(m_applications)
    , m_tray({ .openSettings =
                   [this](const std::string& id) {
                       // The system item's choices live in the panel category, with that meter chosen.
                       if (id == "system") {
                           // The meter is chosen before the settings open, so the category comes
                           // up with it already selected.
                           m_services.model.setMenuBarMeter(id);
                           m_services.model.openSettings("menubar");
                           if (m_services.model.onOpenWindow)
                               m_services.model.onOpenWindow();
                           // "system" is finished here and must not go on to the lookup below,
                           // which serves the items that have a settings page of their own through
                           // openSettings.
                           return;
                       }
                       // An id that names no module is ignored, as is the request when no
                       // openSettings callback was given.
                       if (const auto module = moduleFromRawValue(id); module && m_services.openSettings)
                           m_services.openSettings(*module);
                   },
          .openWindow =
              [this](const std::string& id) {
                  // The item's id serves as the page's id too. With no onOpenWindow callback the
                  // selection still changes, but no window is brought up.
                  m_services.model.setSelection(id);
                  if (m_services.model.onOpenWindow)
                      m_services.model.onOpenWindow();
              },
          .quit = m_services.quit,
          .dropdownPlaced = geometryRecorder(m_services.capturePreviews) })
    , m_capture(m_services.capturePreviews, m_services.model.clock().now())
    , m_thermal(m_services.model.clock())
    , m_briefing([this] { return briefingSources(); }, m_services.model.clock())
{
    // The system item takes the first place: drawn first in every update and removed first.
    if (m_services.system && m_services.systemMenu) {
        // Needs both the monitor and the menu's preferences. If either is missing m_systemItem
        // stays null, which openSystemMenu checks for.
        m_systemItem
            = std::make_unique<SystemMenuController>(SystemMenuController::Services { .monitor = *m_services.system,
                .preferences = *m_services.systemMenu,
                .defaults = m_services.defaults,
                .icons = m_appIcons,
                .tray = &m_tray });
        m_tray.add(*m_systemItem);
    }
    m_tray.add(m_weatherItem);
    m_tray.add(m_bandwidthItem);
    m_tray.add(m_usageItem);
    // The usage store shows what the status pages said at their last poll.
    connect(&m_modelsUsage.statuses(), &ProviderStatusPoller::changed, this,
        [this] { m_usage.setProviderStatuses(m_modelsUsage.statuses().statuses()); });
    // Preferences are applied before the signals go out, so listeners to the three meters already
    // read the new ones. The redraw connected below is queued and follows this. It is not merged:
    // two announcements in one turn give two redraws.
    connect(&m_services.events, &AppEvents::meterPresentationChanged, this, [this] {
        m_services.model.applyPreferences();
        emit m_weather.changed();
        emit m_bandwidth.changed();
        emit m_usage.changed();
    });
    // The items are redrawn on the next turn of the event loop, never inside the announcer: the
    // work that announced ends before any face reads what it changed.
    connect(&m_services.events, &AppEvents::meterPresentationChanged, this, &MeterPresentation::updateStatusItems,
        Qt::QueuedConnection);
    // Bound to the keeper, not to this: the model announces the presentation's end from QObject's
    // destructor, after the keeper is gone.
    const auto invalidateBriefing = [this] { m_briefing.invalidate(); };
    // The connections from here on cover what briefingSources reads. A source added there needs
    // its own signal here, or the briefing would keep old figures until something else changed.
    connect(&m_services.model, &AppModel::changed, &m_briefing, invalidateBriefing);
    connect(&m_bandwidth, &BandwidthModel::changed, &m_briefing, invalidateBriefing);
    connect(&m_usage, &UsageStore::changed, &m_briefing, invalidateBriefing);
    connect(&m_modelsUsage.localUsage(), &LocalUsageStore::changed, &m_briefing, invalidateBriefing);
    connect(&m_thermal, &ThermalWatch::changed, &m_briefing, invalidateBriefing);
    if (m_services.system)
        connect(m_services.system, &SystemMonitor::changed, &m_briefing, invalidateBriefing);
}

// Runs when the briefing asks for its data, through the callback given in the constructor. Much of
// the result is pointers into the model, the bandwidth model and the system monitor, or callbacks
// bound to this object, so it must not be used after they are gone.
BriefingSources MeterPresentation::briefingSources()
{
    const auto& state = m_services.model.state();
    const auto now = m_services.model.clock().now();
    BriefingSources sources;
    sources.weather = { state.settings.place, state.forecasts, state.standaloneAirQuality };

    // The same two lookups as the usage item is given, so the briefing and the panel draw on the
    // same local usage.
    const LocalUsageLookup local { [this](LocalUsageTool tool) { return m_modelsUsage.localUsage().hourIndex(tool); },
        [this](LocalUsageTool tool) { return m_modelsUsage.localUsage().hasFolder(tool); } };
    sources.models.insights = *m_insights.all(m_usage.insightSources(local), now);
    sources.models.ledger = [this](LocalUsageTool tool) { return m_modelsUsage.localUsage().hourIndex(tool).get(); };

    sources.network.archive = &m_bandwidth.archive();
    sources.network.history = &state.history;
    sources.network.events = &m_bandwidth.events();
    sources.network.speedTests = &m_bandwidth.speedTests();
    sources.network.internetAvailable = m_bandwidth.internetAvailable();
    // The archive pointer above is set whether or not loading is done; this flag tells an archive
    // still being read from one that is really empty.
    sources.network.historyLoading = !m_bandwidth.loaded();
    // Asked for only when needed, with the start date the briefing chooses, rather than worked out
    // in advance for each gathering.
    sources.network.appActivity = [this](Date since) { return m_bandwidth.appActivity(since); };
    sources.network.friendlyName = [](const AppBandwidth& row) {
        auto friendly = BandwidthMenu::friendlyName(row.displayName, row.place);
        return BriefingAppName { std::move(friendly.name), std::move(friendly.iconOwner) };
    };

    // Filled by position, so the order here must follow the fields of the struct. Without a
    // monitor the group keeps its default values.
    if (const auto* system = m_services.system) {
        sources.system = { &system->latest(), &system->archive(), &system->recentCPU(), &system->processes().latest(),
            &system->internetChecks(), system->enabled(), system->pressureLevel(),
            [this](const std::string& group) { return m_appIcons.displayName(group); } };
    }
    // The last read: sysfs is read on a worker, and a new state makes the briefing stale.
    sources.thermal = m_thermal.state();
    return sources;
}

const DesktopApplicationSource& MeterPresentation::applications() const
{
    return *m_applications;
}

// Runs before any member is destroyed, so the tray lets go of the items while they still exist.
MeterPresentation::~MeterPresentation()
{
    tearDown();
}

void MeterPresentation::exportMenuBarImages(const std::filesystem::path& folder)
{
    // One file per item, named after its id: an item with the id "weather" gives
    // "weather-menu-bar.png".
    for (const auto& [id, image] : m_tray.previewFaces())
        PreviewImages::writePng(image, folder / (id + "-menu-bar.png"));
}

void MeterPresentation::updateStatusItems()
{
    // The tray is redrawn first, so a capture takes the faces as they now stand. They are fetched
    // through a callback, at the moment the capture wants them.
    m_tray.update();
    m_capture.capturePreviewsIfRequested(m_services.model.state(), [this] { return m_tray.displayedFaces(); });
}

// Toggles, so a second call for the same module closes the dropdown again. The module's raw value
// has to equal the id of its tray item.
void MeterPresentation::openPopover(Module module)
{
    m_tray.togglePopover(std::string(rawValue(module)));
}

void MeterPresentation::openSystemMenu()
{
    if (m_systemItem)
        m_tray.togglePopover(m_systemItem->id());
}

void MeterPresentation::closePopovers()
{
    m_tray.closePopups("system");
}

// The usage side is stopped first, then the tray that shows its figures. The destructor calls this
// as well, so after an earlier call both steps run a second time and have to bear it.
void MeterPresentation::tearDown()
{
    m_modelsUsage.stop();
    m_tray.tearDown();
}

} // namespace tallyvane
