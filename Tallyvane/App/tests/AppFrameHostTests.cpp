#include <QCoreApplication>
#include <QListWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "MeterCore/Clock.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/App/MainWindow.h"
#include "Tallyvane/App/MeterPresentation.h"
#include "Tallyvane/App/OverviewPageFactory.h"
#include "Tallyvane/App/RootView.h"
#include "Tallyvane/App/tests/FrameFixtures.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/SavedLocations.h"
#include "Tallyvane/Overview/OverviewBriefing.h"
#include "Tallyvane/System/SystemMonitor.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Window/RootView.h"

namespace tallyvane {
namespace {

// The model announces the section before it changes the page, and every announcement redraws the
// frame, which turns "accounts" into the settings again: this once recursed until the stack ran out.
TEST_F(FrameWithModel, AccountsKeyOpensTheSettingsOnAccounts)
{
    for (const char* from : { "overview", "settings" }) {
        m_model->setSelection(from);
        m_model->setSelection("accounts");
        EXPECT_EQ(m_model->state().selection, "settings") << from;
        EXPECT_EQ(m_model->state().settingsSection, "accounts") << from;
        EXPECT_EQ(m_view->shownPage(), FramePage::settings) << from;
        EXPECT_EQ(m_view->pageTitle(), "Accounts settings") << from;
        EXPECT_EQ(m_view->highlightedRow(), "settings.accounts") << from;
    }
}

TEST_F(FrameWithModel, PickedRowsReachTheModelAndTheDefaults)
{
    m_view->pickRow("models.claude");
    EXPECT_EQ(m_model->state().selection, "models");
    EXPECT_EQ(m_defaults->text("window.models.page"), "claude");
    EXPECT_EQ(m_view->highlightedRow(), "models.claude");
    m_view->pickRow("settings.privacy");
    EXPECT_EQ(m_model->state().selection, "settings");
    EXPECT_EQ(m_model->state().settingsSection, "privacy");
    EXPECT_EQ(m_view->pageTitle(), "Privacy & Data settings");
}

// The program's presentation owns the bandwidth store; its connectivity checks become the system
// meter's response history, the one list both meters show.
TEST_F(FrameWithMeters, TheBandwidthStoresChecksReachTheSystemMonitor)
{
    m_system->setKeepResponseHistory(true);
    m_meters->bandwidth().recordInternetCheck({ .success = true, .milliseconds = 42 });
    m_meters->bandwidth().recordInternetCheck({ .success = false, .milliseconds = 5000 });
    const auto& checks = m_system->internetChecks();
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_TRUE(checks[0].success);
    EXPECT_EQ(checks[0].milliseconds, 42);
    EXPECT_FALSE(checks[1].success);
}

// The presentation keeps the overview briefing and builds it again once the stores it reads change.
TEST_F(FrameWithMeters, TheBriefingFollowsTheStores)
{
    QCoreApplication::processEvents();
    EXPECT_EQ(m_meters->briefing().briefing().now, m_clock.now());
    EXPECT_EQ(m_meters->briefing().briefing().checks, 0);

    m_system->setKeepResponseHistory(true);
    m_meters->bandwidth().recordInternetCheck({ .success = true, .milliseconds = 42 });
    m_meters->bandwidth().recordInternetCheck({ .success = false, .milliseconds = 5000 });
    QCoreApplication::processEvents();
    EXPECT_EQ(m_meters->briefing().briefing().checks, 2);
    EXPECT_EQ(m_meters->briefing().briefing().drops, 1);
}

// Wi-Fi is sampled while bandwidth collection is on: the network card says "Not on Wi-Fi" only
// then, whatever the system-monitoring switch says.
TEST_F(FrameWithMeters, TheNetworkCardKnowsWiFiIsReadWhileBandwidthCollects)
{
    for (const bool collect : { true, false })
        for (const bool monitoring : { true, false }) {
            auto settings = m_model->state().settings;
            settings.bandwidth.collect = collect;
            m_model->setSettings(settings);
            m_system->setEnabled(monitoring);
            EXPECT_EQ(overviewCardContext(*m_model, *m_meters, false).wifiSampled, collect)
                << "collect " << collect << ", monitoring " << monitoring;
        }
}

// Drops are counted from the internet checks the system monitor keeps only while its response
// history switch is on: the network card knows whether the count was taken.
TEST_F(FrameWithMeters, TheNetworkCardKnowsWhetherTheChecksAreKept)
{
    for (const bool keep : { true, false, true }) {
        m_system->setKeepResponseHistory(keep);
        EXPECT_EQ(overviewCardContext(*m_model, *m_meters, false).checksRecorded, keep) << "keep " << keep;
    }
}

// The presentation with one desktop entry installed, found through XDG_DATA_DIRS as the program
// finds it when it starts.
// A presentation change redraws the items once the event loop turns, not inside the announcer.
TEST_F(FrameWithMeters, APresentationChangeRedrawsTheItemsOnTheNextTurn)
{
    auto& tray = m_meters->tray();
    ASSERT_EQ(tray.drawCount(), 0);
    emit m_events.meterPresentationChanged();
    EXPECT_EQ(tray.drawCount(), 0) << "drawn inside the announcement";
    QCoreApplication::processEvents();
    EXPECT_NE(tray.trayIcon("weather"), nullptr);
    EXPECT_GT(tray.drawCount(), 0);
}

class FrameWithInstalledEntry : public FrameWithMeters {
protected:
    void SetUp() override
    {
        m_data = makeTemporaryFolder("tallyvane-data-dirs-");
        std::filesystem::create_directories(m_data / "applications");
        std::ofstream(m_data / "applications" / "org.example.Sketch.desktop")
            << "[Desktop Entry]\nType=Application\nName=Sketchpad\nExec=sketch %F\nIcon=org.example.Sketch\n";
        if (const char* old = std::getenv("XDG_DATA_DIRS"))
            m_savedDirs = old;
        ::setenv("XDG_DATA_DIRS", m_data.c_str(), 1);
        FrameWithMeters::SetUp();
    }
    void TearDown() override
    {
        FrameWithMeters::TearDown();
        if (m_savedDirs)
            ::setenv("XDG_DATA_DIRS", m_savedDirs->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_DIRS");
        std::error_code ignored;
        std::filesystem::remove_all(m_data, ignored);
    }

    std::filesystem::path m_data;
    std::optional<std::string> m_savedDirs;
};

// Process groups of desktop applications are named by their desktop id; the overview shows the
// installed entry's Name, looks the icon up by the id and quits by it.
TEST_F(FrameWithInstalledEntry, TheOverviewNamesDesktopIdsByTheirEntry)
{
    std::optional<ProcessUsageSnapshot> processes = ProcessUsageSnapshot {};
    processes->apps = { { "org.example.Sketch", 3, 0, std::uint64_t(5) << 30, 1, {} },
        { "org.example.Missing", 1, 0, 1000, 1, {} } };
    auto sources = m_meters->briefingSources();
    sources.system.processes = &processes;
    const OverviewBriefing brief(sources, m_clock.now());

    ASSERT_EQ(brief.appsByCPU.size(), 2u);
    EXPECT_EQ(brief.appsByCPU[0].name, "Sketchpad");
    EXPECT_EQ(brief.appsByCPU[0].icon, "org.example.Sketch");
    EXPECT_EQ(brief.appsByCPU[1].name, "org.example.Missing") << "an id without an entry stays as it is";
    ASSERT_TRUE(brief.idleHeavy);
    EXPECT_EQ(brief.idleHeavy->name, "Sketchpad");
    EXPECT_EQ(brief.idleHeavy->group, "org.example.Sketch");
}

// The weather store's saved places under the weather row: listed in stored order while the weather
// page shows, the one within 0.0001° of the place highlighted, and a picked one made the place.
TEST_F(FrameWithModel, WeatherPlacesAreListedHighlightedAndPicked)
{
    auto here = WeatherLocation::make("Here", 50, 8, m_clock.now());
    here.isCurrentLocation = true;
    const auto oslo = WeatherLocation::make("Oslo", 59.9139, 10.7522, m_clock.now(), "Norway");
    SavedLocations::write(*m_defaults, { here, oslo });
    auto settings = m_model->state().settings;
    settings.place = Place { "Oslo, Norway", 59.91399, 10.75211 };
    m_model->setSettings(settings);
    WeatherStore store(
        WeatherStore::Services { .model = *m_model, .defaults = *m_defaults, .events = m_events, .clock = m_clock });

    m_view->pickRow("weather");
    EXPECT_EQ(m_view->highlightedRow(), "weather." + oslo.id);
    const auto rows = m_view->rowIdentifiers();
    const auto at = std::find(rows.begin(), rows.end(), "weather");
    ASSERT_GE(rows.end() - at, 3);
    EXPECT_EQ(at[1], "weather." + here.id);
    EXPECT_EQ(at[2], "weather." + oslo.id);

    // A fix renaming the current location shows at once: the list is stored on every change.
    auto renamed = store.locations();
    renamed[0].name = "Frankfurt";
    store.replaceLocations(renamed);
    EXPECT_EQ(
        m_view->sidebar()->item(int(at - rows.begin()) + 1)->data(Qt::AccessibleTextRole).toString(), "Frankfurt");

    m_view->pickRow("weather." + here.id);
    EXPECT_EQ(m_model->state().settings.place, (Place { "Frankfurt", 50, 8 }));
    EXPECT_EQ(m_defaults->boolean("weather.followsCurrentLocation"), true);
    EXPECT_EQ(m_view->highlightedRow(), "weather." + here.id);
}

// A closed window keeps neither its pages nor its native window (whose drawing buffer is the size
// of the window) while it stays closed, and comes back whole, at its former size.
TEST_F(FrameWithModel, AClosedMainWindowLetsGoOfItsContentAndNativeWindowUntilShownAgain)
{
    MainWindow window(*m_model, *m_defaults, m_events, m_panes);
    window.showMainWindow();
    ASSERT_NE(window.windowHandle(), nullptr);
    ASSERT_NE(window.centralWidget(), nullptr);
    const QSize size = window.size();

    ASSERT_TRUE(window.close());
    for (int turn = 0; turn < 100 && window.centralWidget(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(window.centralWidget(), nullptr);
    EXPECT_EQ(window.windowHandle(), nullptr);
    EXPECT_FALSE(window.testAttribute(Qt::WA_WState_Created));

    window.showMainWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_NE(window.windowHandle(), nullptr);
    EXPECT_NE(window.centralWidget(), nullptr);
    EXPECT_EQ(window.size(), size);
}

} // namespace
} // namespace tallyvane
