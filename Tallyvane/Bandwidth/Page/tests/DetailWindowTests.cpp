#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "Tallyvane/Bandwidth/Page/AppDetailContent.h"
#include "Tallyvane/Bandwidth/Page/AppDetailView.h"
#include "Tallyvane/Bandwidth/Page/FileManagerReveal.h"
#include "Tallyvane/Bandwidth/Page/WindowRouting.h"
#include "Tallyvane/TestSupport/PrivateSessionBus.h"

using namespace tallyvane;

namespace {

AppIdentity identity(AppIdentity::Confidence confidence, std::optional<std::string> path)
{
    AppIdentity made;
    made.confidence = confidence;
    made.app.id = "12:<b>maps</b>";
    made.app.displayName = "<b>Maps</b> & more";
    made.app.processName = "gnome-maps";
    made.app.pid = 12;
    made.summary = "Desktop application";
    made.explanation = "A desktop application.";
    made.bundlePath = std::move(path);
    made.rawProcesses = { "gnome-maps", "gjs" };
    return made;
}

TEST(AppDetail, OneReusedWindowShowsWhatTheRowIs)
{
    AppDetailWindow window;
    std::vector<QUrl> opened;
    std::vector<std::string> revealed;
    AppDetailActions actions { [&](const QUrl& url) { opened.push_back(url); },
        [&](const std::string& path) { revealed.push_back(path); } };
    window.show(identity(AppIdentity::Confidence::unknown, std::nullopt), {}, actions);
    EXPECT_EQ(window.size(), QSize(460, 520));
    EXPECT_EQ(window.windowTitle().toStdString(), "<b>Maps</b> & more Details");
    auto* name = window.findChild<QLabel*>("displayName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->textFormat(), Qt::PlainText); // a process may call itself anything
    ASSERT_NE(window.view()->searchButton(), nullptr);
    EXPECT_EQ(window.view()->revealButton(), nullptr);
    EXPECT_TRUE(opened.empty()); // nothing is opened until the click
    window.view()->searchButton()->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), "https");
    EXPECT_EQ(window.findChild<QLabel*>("PID")->text(), "12");
    EXPECT_EQ(window.findChild<QLabel*>("Path")->text(), "No app bundle matched");

    window.show(
        identity(AppIdentity::Confidence::resolvedApp, "/usr/share/applications/org.gnome.Maps.desktop"), {}, actions);
    EXPECT_EQ(window.view()->searchButton(), nullptr);
    ASSERT_NE(window.view()->revealButton(), nullptr);
    window.view()->revealButton()->click();
    EXPECT_EQ(revealed, (std::vector<std::string> { "/usr/share/applications/org.gnome.Maps.desktop" }));
    EXPECT_EQ(window.findChildren<AppDetailView*>().size(), 1); // the content is replaced, not stacked
}

// Each figure tile's title is the small caption in medium weight, above its semibold value.
TEST(AppDetail, FigureTitlesAreMediumWeight)
{
    AppDetailWindow window;
    const auto shown = identity(AppIdentity::Confidence::unknown, std::nullopt);
    window.show(shown, {});
    const auto metrics = AppDetailContent::metrics(shown, {});
    ASSERT_FALSE(metrics.empty());
    for (const auto& metric : metrics) {
        const auto title = QString::fromStdString(metric.title);
        auto* value = window.findChild<QLabel*>(title);
        ASSERT_NE(value, nullptr) << metric.title;
        const QLabel* heading = nullptr;
        for (auto* label : value->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label != value && label->text() == title)
                heading = label;
        ASSERT_NE(heading, nullptr) << metric.title;
        EXPECT_EQ(heading->font().weight(), QFont::Medium) << metric.title;
        EXPECT_EQ(value->font().weight(), QFont::DemiBold) << metric.title;
    }
}

// Opened in the middle of the screen's free area; the user may size it, and the next row keeps
// the size and place the user gave it.
TEST(AppDetail, WindowOpensCentredAndTheUserMaySizeIt)
{
    AppDetailWindow window;
    window.show(identity(AppIdentity::Confidence::unknown, std::nullopt), {});
    const QRect available = window.screen()->availableGeometry();
    EXPECT_EQ(window.size(), QSize(460, 520));
    const QPointF middle = QRectF(window.geometry()).center();
    EXPECT_NEAR(middle.x(), QRectF(available).center().x(), 1) << available.width();
    EXPECT_NEAR(middle.y(), QRectF(available).center().y(), 1) << available.height();
    EXPECT_LT(window.minimumSize().width(), window.maximumSize().width());
    EXPECT_LT(window.minimumSize().height(), window.maximumSize().height());

    const QRect chosen(available.topLeft() + QPoint(10, 10), QSize(620, 700));
    window.setGeometry(chosen);
    window.show(identity(AppIdentity::Confidence::resolvedApp, std::nullopt), {});
    EXPECT_EQ(window.geometry(), chosen);
    QCoreApplication::processEvents(); // a child added to a shown window shows at the next turn
    EXPECT_EQ(window.view()->size(), chosen.size()) << "the content fills the larger window";
}

class Reveal : public TemporaryHome { };

TEST_F(Reveal, OnlyAnExistingAbsolutePathIsShownAndTheFileManagerReceivesItsURL)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.connected());
    const auto file = root() / "with space & ;rm.desktop";
    std::ofstream(file) << "[Desktop Entry]\n";
    std::vector<QUrl> folders;
    const auto openFolder = [&](const QUrl& url) { folders.push_back(url); };
    EXPECT_EQ(
        FileManagerReveal::show("relative/app.desktop", bus.bus(), openFolder), FileManagerReveal::Outcome::refused);
    EXPECT_EQ(FileManagerReveal::show((root() / "missing").string(), bus.bus(), openFolder),
        FileManagerReveal::Outcome::refused);
    EXPECT_EQ(FileManagerReveal::show("", bus.bus(), openFolder), FileManagerReveal::Outcome::refused);

    // Asked without waiting; the outcome arrives on this thread.
    const auto reveal = [&](const char* templateFile = nullptr, int answerMilliseconds = 5'000) {
        std::optional<FileManagerReveal::Outcome> outcome;
        QElapsedTimer asking;
        asking.start();
        EXPECT_EQ(FileManagerReveal::show(
                      file.string(), bus.bus(), openFolder, [&](auto done) { outcome = done; }, answerMilliseconds),
            FileManagerReveal::Outcome::asked);
        // No outcome before the loop runs again is what shows the call did not wait; the time is
        // a bound for a loaded machine, far below the 5-s answer time a waiting call could take.
        EXPECT_LT(asking.elapsed(), 250) << (templateFile ? templateFile : "no file manager");
        EXPECT_FALSE(outcome);
        while (!outcome && asking.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return outcome;
    };

    // No file manager on the bus: the parent folder is opened instead.
    EXPECT_EQ(reveal(), FileManagerReveal::Outcome::openedFolder);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0], QUrl::fromLocalFile(QString::fromStdString(root().string())));

    const auto log = root() / "file-manager.log";
    ASSERT_TRUE(bus.startMock(QStringLiteral(TALLYVANE_TEST_DATA "/file_manager_mock.py"),
        QString::fromLatin1(FileManagerReveal::kService), log));
    EXPECT_EQ(reveal("file_manager_mock.py"), FileManagerReveal::Outcome::shownInFileManager);
    const std::string calls = PrivateSessionBus::read(log);
    EXPECT_NE(calls.find("ShowItems"), std::string::npos) << calls;
    EXPECT_NE(
        calls.find(
            QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded).toStdString()),
        std::string::npos)
        << calls;
    EXPECT_EQ(folders.size(), 1u);
}

// A file manager that answers late may still show the file: nothing else is opened, so one window
// appears at most.
TEST_F(Reveal, AFileManagerThatDoesNotAnswerInTimeGetsNoFolderBesideIt)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.connected());
    const auto file = root() / "app.desktop";
    std::ofstream(file) << "[Desktop Entry]\n";
    qputenv("FILE_MANAGER_MOCK_DELAY", "2");
    const bool started = bus.startMock(QStringLiteral(TALLYVANE_TEST_DATA "/file_manager_mock.py"),
        QString::fromLatin1(FileManagerReveal::kService), root() / "slow.log");
    qunsetenv("FILE_MANAGER_MOCK_DELAY");
    ASSERT_TRUE(started);
    std::vector<QUrl> folders;
    std::optional<FileManagerReveal::Outcome> outcome;
    QElapsedTimer asking;
    asking.start();
    EXPECT_EQ(FileManagerReveal::show(
                  file.string(), bus.bus(), [&](const QUrl& url) { folders.push_back(url); },
                  [&](auto done) { outcome = done; }, 300),
        FileManagerReveal::Outcome::asked);
    // A call that waited would take the 300-ms answer time at least.
    EXPECT_LT(asking.elapsed(), 250);
    while (!outcome && asking.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(outcome, FileManagerReveal::Outcome::noAnswer);
    EXPECT_TRUE(folders.empty());
}

struct FakeLater {
    std::vector<std::pair<int, std::function<void()>>> jobs;
    SettingsWindowFocus::Later later()
    {
        return [this](int ms, std::function<void()> job) { jobs.emplace_back(ms, std::move(job)); };
    }
    // Runs the oldest job, as the timer would after its delay.
    int runNext()
    {
        auto [ms, job] = std::move(jobs.front());
        jobs.erase(jobs.begin());
        job();
        return ms;
    }
};

TEST(SettingsFocus, MatchesTitlesIgnoringCaseAndRetriesUntilAttemptsRunOut)
{
    QWidget preferences, bandwidth, shouting;
    preferences.setWindowTitle("Preferences");
    bandwidth.setWindowTitle("Bandwidth Settings");
    shouting.setWindowTitle("SETTINGS");
    std::vector<QWidget*> windows { &preferences };
    const auto list = [&] { return windows; };

    FakeLater timers;
    EXPECT_EQ(SettingsWindowFocus::focus(0, list, timers.later()), nullptr);
    EXPECT_TRUE(timers.jobs.empty()); // attempts 0: one try, nothing scheduled

    SettingsWindowFocus::scheduleFocus(3, list, timers.later());
    EXPECT_EQ(timers.runNext(), 40); // the first try finds nothing
    ASSERT_EQ(timers.jobs.size(), 1u);
    windows = { &preferences, &bandwidth, &shouting }; // the window appears before the next try
    EXPECT_EQ(timers.runNext(), 80);
    EXPECT_TRUE(bandwidth.isVisible()); // only the first match is raised
    EXPECT_FALSE(shouting.isVisible());
    EXPECT_TRUE(timers.jobs.empty());

    EXPECT_EQ(WindowRouting::openAppDetail(), "TrafficorOpenAppDetail");
    EXPECT_EQ(&WindowRouting::openSettingsScene(), &WindowRouting::openSettingsScene());
}

} // namespace
