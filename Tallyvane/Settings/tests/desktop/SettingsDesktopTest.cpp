// The setup assistant and every settings pane on a real X server, over the program's own stores:
// the place search is answered by a loopback HTTPS server with a real service answer, and the
// Codex sign-in runs a stand-in tool that "signs in" a moment after it starts. Each page is
// captured from the screen into the artefact folder.

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/Clock.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Kit/ReadableStyle.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/ModelsUsage/LocalUsageStore.h"
#include "Tallyvane/Settings/Panes/BandwidthSettingsView.h"
#include "Tallyvane/Settings/Panes/SkyloamAboutSettings.h"
#include "Tallyvane/Settings/Panes/SkyloamPrivacyFields.h"
#include "Tallyvane/Settings/Panes/WeatherSettingsView.h"
#include "Tallyvane/Settings/SettingsContext.h"
#include "Tallyvane/Settings/SettingsDialogs.h"
#include "Tallyvane/Settings/SettingsPaneSlots.h"
#include "Tallyvane/Settings/SettingsWorkspace.h"
#include "Tallyvane/Settings/Setup/ModelsStep.h"
#include "Tallyvane/Settings/Setup/SetupAssistant.h"
#include "Tallyvane/Settings/Setup/WeatherStep.h"
#include "Tallyvane/System/SystemMenuPreferences.h"
#include "Tallyvane/System/SystemMonitor.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Window/SettingsCategory.h"
#include "WeatherCore/PlaceGeocoder.h"
#include "WeatherCore/WeatherServiceConfiguration.h"

using namespace tallyvane;

namespace {

std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits for the condition with the event loop running, for as long as a loaded machine may need.
bool eventually(const std::function<bool()>& done)
{
    for (int round = 0; round < 6 && !done(); ++round)
        pumpUntil(done);
    return done();
}

// The window's _MOTIF_WM_HINTS as the X server holds them (flags, functions, decorations, input
// mode, status); none when xprop cannot read them.
std::vector<unsigned long> motifHints(const QWidget& window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_MOTIF_WM_HINTS") });
    if (!xprop.waitForFinished(10'000))
        return {};
    std::vector<unsigned long> values;
    const QString said = QString::fromUtf8(xprop.readAllStandardOutput());
    for (const QString& part : said.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        values.push_back(part.trimmed().toULong(nullptr, 0));
    return values;
}

// Whether the widget is on screen and painted: its area of the screen shows more than one colour.
bool paintedOnScreen(const QWidget& widget)
{
    if (!widget.isVisible() || widget.size().isEmpty())
        return false;
    const QPoint corner = widget.mapToGlobal(QPoint(0, 0));
    const QImage area
        = widget.screen()->grabWindow(0, corner.x(), corner.y(), widget.width(), widget.height()).toImage();
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            if (area.pixel(x, y) != area.pixel(0, 0))
                return true;
    return false;
}

class SettingsOnADesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
        // The program's style: its palette gives the links their colour.
        QApplication::setStyle(new ReadableStyle);
        const char* artefacts = std::getenv("TALLYVANE_ARTEFACTS");
        ASSERT_TRUE(artefacts);
        m_artefacts = artefacts;
        m_server.get("/v1/search", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(m_lyon, "application/json");
        });
        // Weather collection off: choosing a place must not send the forecast requests anywhere.
        AppSettings settings;
        settings.weather.collect = false;
        m_defaults.set("settings.v1", { DefaultsData { nlohmann::json(settings).dump() } });
        m_model = std::make_unique<AppModel>(AppModelServices {
            .defaults = m_defaults, .journal = m_journal, .events = m_events, .geocoder = geocoder() });
        m_model->setPresentation(&m_presentation);
        m_weather = std::make_unique<WeatherStore>(WeatherStore::Services { *m_model, m_defaults, m_events });
        m_bandwidth = std::make_unique<BandwidthModel>(*m_model);
        m_monitor = std::make_unique<SystemMonitor>(
            SystemMonitor::Services { .defaults = m_defaults, .clock = LoopClock::system(), .workers = m_workers });
        m_localUsage = std::make_unique<LocalUsageStore>(
            LocalUsageStore::standardServices(m_defaults, LoopClock::system(), m_workers));
        // The panes the program's delegate supplies that need nothing beyond this fixture: the
        // meters' own settings (whole on their pages, only the panel item's on the panel page),
        // the privacy statement and the about pane.
        m_panes.fill(SettingsSlot::weatherSettings, [](const SettingsContext& context, bool menuBarOnly) -> QWidget* {
            return new WeatherSettingsView(
                { *context.weather, context.model, context.defaults, context.events, menuBarOnly });
        });
        m_panes.fill(SettingsSlot::bandwidthSettings, [](const SettingsContext& context, bool menuBarOnly) -> QWidget* {
            return new BandwidthSettingsView({ *context.bandwidth, menuBarOnly });
        });
        m_panes.fill(SettingsSlot::privacyFields,
            [](const SettingsContext&, bool) -> QWidget* { return new SkyloamPrivacyFields({}); });
        m_panes.fill(SettingsSlot::about, [](const SettingsContext& context, bool) -> QWidget* {
            return new SkyloamAboutSettings({ .model = context.model });
        });
    }
    void TearDown() override
    {
        m_localUsage.reset();
        m_monitor.reset();
        m_bandwidth.reset();
        m_weather.reset();
        m_model.reset();
    }

    std::shared_ptr<PlaceGeocoder> geocoder() const
    {
        const WeatherServiceConfiguration services;
        return std::make_shared<PlaceGeocoder>(std::make_shared<BoundedHTTP>(m_server.clientOptions(
                                                   { services.placeSearchHost, services.reverseGeocodingHost })),
            PlaceGeocoder::Options {});
    }

    // The whole screen once the window has been drawn.
    void shot(QWidget& window, const std::string& name)
    {
        window.raise();
        window.activateWindow();
        for (int round = 0; round < 10; ++round) {
            QApplication::processEvents();
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(30);
            pumpUntil([&] { return !pause.isActive(); });
        }
        const QPixmap picture = window.screen()->grabWindow(0);
        ASSERT_TRUE(picture.save(QString::fromStdString((m_artefacts / (name + ".png")).string())));
        // Pure blue is the toolkit's link colour where no palette of ours sets one.
        const QImage drawn = picture.toImage();
        int toolkitBlue = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                toolkitBlue += (drawn.pixel(x, y) & 0xffffff) == 0x0000ff ? 1 : 0;
        EXPECT_EQ(toolkitBlue, 0) << name;
    }

    std::filesystem::path m_artefacts;
    std::string m_lyon = fileText(std::filesystem::path(TALLYVANE_TEST_DATA) / "geocoding_search_lyon.json");
    LoopbackHttpsServer m_server { { WeatherServiceConfiguration {}.placeSearchHost,
        WeatherServiceConfiguration {}.reverseGeocodingHost } };
    DefaultsStore m_defaults { DefaultsStore::standardFile() };
    RuntimeJournal m_journal { std::nullopt, Clock::system(), SystemLog {} };
    AppEvents m_events;
    LoopWorkers m_workers;
    QObject m_presentation;
    SettingsPaneSlots m_panes;
    SystemMenuPreferences m_systemMenu { m_defaults, m_events };
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<WeatherStore> m_weather;
    std::unique_ptr<BandwidthModel> m_bandwidth;
    std::unique_ptr<SystemMonitor> m_monitor;
    std::unique_ptr<LocalUsageStore> m_localUsage;
};

TEST_F(SettingsOnADesktop, EverySetupStep)
{
    // A Codex stand-in: its sign-in "completes" a second after it starts, then it waits to be ended.
    const auto home = std::filesystem::path(std::getenv("HOME"));
    const auto tool = home / "codex";
    const auto signedIn = home / "codex-signed-in";
    std::ofstream(tool) << "#!/bin/sh\nsleep 1\n: > \"$0-signed-in\"\nexec sleep 60\n";
    ::chmod(tool.c_str(), 0700);
    SetupFlow::Services services { .model = *m_model,
        .weather = m_weather.get(),
        .systemMenu = &m_systemMenu,
        .modelsStep = [&](QWidget* parent) -> QWidget* {
            return new ModelsStep(*m_model,
                { .locate =
                        [&](InstalledTools::Tool which) {
                            return which == InstalledTools::Tool::codex ? std::optional(tool) : std::nullopt;
                        },
                    .codexSignedIn = [&] { return std::filesystem::exists(signedIn); },
                    .statusLineInstalled = [] { return false; } },
                parent);
        } };
    int finished = 0;
    SetupAssistant assistant(services, m_defaults, [&finished] { ++finished; });
    assistant.present();
    SetupFlow& flow = assistant.flow();
    shot(assistant, "setup-0-welcome");
    // The window manager is offered a close button and no minimising or maximising.
    const std::vector<unsigned long> hints = motifHints(assistant);
    ASSERT_EQ(hints.size(), 5u);
    constexpr unsigned long kAllFunctions = 1, kMinimize = 8, kMaximize = 16, kClose = 32;
    constexpr unsigned long kAllDecorations = 1, kMinimizeButton = 32, kMaximizeButton = 64;
    EXPECT_EQ(hints[1] & (kAllFunctions | kMinimize | kMaximize), 0u) << std::hex << hints[1];
    EXPECT_NE(hints[1] & kClose, 0u) << std::hex << hints[1];
    EXPECT_EQ(hints[2] & (kAllDecorations | kMinimizeButton | kMaximizeButton), 0u) << std::hex << hints[2];

    flow.primary();
    auto* models = qobject_cast<ModelsStep*>(flow.stepView());
    ASSERT_TRUE(models);
    shot(assistant, "setup-1-ai-tools");
    models->startCodexSignIn();
    ASSERT_TRUE(models->codexSigningIn());
    shot(assistant, "setup-1-ai-tools-signing-in");
    // The poll notices the sign-in within its 2 s and ends the login.
    ASSERT_TRUE(eventually([&] { return models->codexMessage() == "Signed in."; }));
    EXPECT_FALSE(models->codexSigningIn());
    shot(assistant, "setup-1-ai-tools-signed-in");

    flow.primary();
    auto* weather = qobject_cast<WeatherStep*>(flow.stepView());
    ASSERT_TRUE(weather);
    weather->queryField()->setText(QStringLiteral("Lyon"));
    ASSERT_TRUE(eventually([&] { return !weather->results().empty(); }));
    ASSERT_EQ(m_server.requests().size(), 1u) << "one request for the whole text";
    EXPECT_NE(m_server.requests()[0].target.find("name=Lyon"), std::string::npos);
    shot(assistant, "setup-2-weather-results");
    weather->choose(weather->results().front());
    ASSERT_TRUE(eventually([&] { return m_model->state().settings.place.has_value(); }));
    EXPECT_TRUE(m_model->state().settings.place->name.starts_with("Lyon"));
    EXPECT_TRUE(weather->results().empty());
    shot(assistant, "setup-2-weather");

    flow.primary();
    shot(assistant, "setup-3-extra-forecasts");
    flow.primary();
    shot(assistant, "setup-4-menu-bar");
    flow.primary();
    EXPECT_FALSE(assistant.isVisible());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(m_defaults.boolean(SetupAssistant::kCompletedKey), true);
}

TEST_F(SettingsOnADesktop, EveryPane)
{
    SettingsWorkspace workspace({ .model = *m_model,
        .defaults = m_defaults,
        .events = m_events,
        .panes = m_panes,
        .weather = m_weather.get(),
        .bandwidth = m_bandwidth.get(),
        .localUsage = m_localUsage.get(),
        .system = m_monitor.get(),
        .systemMenu = &m_systemMenu,
        .confirm = SettingsDialogs::confirm,
        .exportPanels = AnalysisExport::desktopPanels });
    workspace.setWindowTitle(QStringLiteral("Settings"));
    workspace.resize(900, 900);
    workspace.move(0, 0);
    workspace.show();
    // What a page shows of a supplied pane: the settings window must place and draw it.
    const std::map<std::string, std::function<QWidget*()>> suppliedParts {
        { "about",
            [&]() -> QWidget* {
                const auto* about = workspace.findChild<SkyloamAboutSettings*>();
                return about ? about->versionText() : nullptr;
            } },
        { "privacy", [&]() -> QWidget* { return workspace.findChild<SkyloamPrivacyFields*>(); } },
    };
    for (const SettingsCategory& category : SettingsCategory::all()) {
        m_model->setSettingsSection(category.id);
        ASSERT_EQ(workspace.shownPane(), SettingsRoute::pane(category.id)) << category.id;
        if (const auto part = suppliedParts.find(category.id); part != suppliedParts.end()) {
            const bool painted = eventually([&] {
                const QWidget* shown = part->second();
                return shown && paintedOnScreen(*shown);
            });
            ASSERT_TRUE(painted) << "the " << category.id << " page does not show its pane";
        }
        shot(workspace, "settings-" + category.id);
    }
    for (const char* meter : { "bandwidth", "system" }) {
        m_model->setMenuBarMeter(meter);
        m_model->setSettingsSection("menubar");
        shot(workspace, std::string("settings-menubar-") + meter);
    }
    // The panel page shows the chosen meter's panel settings under its picker.
    m_model->setMenuBarMeter("bandwidth");
    const bool metricPainted = eventually([&] {
        const auto* pane = workspace.findChild<BandwidthSettingsView*>();
        return pane && pane->metric() && paintedOnScreen(*pane->metric());
    });
    EXPECT_TRUE(metricPainted) << "the panel page shows no Metric picker for the bandwidth item";
}

} // namespace
