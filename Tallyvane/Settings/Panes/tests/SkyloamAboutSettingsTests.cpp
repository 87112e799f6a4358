// The about pane, the privacy fields, the feedback mail and the meter appearance picker.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QUrlQuery>

#include <fstream>

#include <sys/stat.h>

#include "MeterCore/tests/support/FifoWait.h"
#include "MeterCore/tests/support/TemporaryFolder.h"

#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/ReadableLinks.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Settings/Panes/FeedbackMail.h"
#include "Tallyvane/Settings/Panes/MeterAppearanceSettings.h"
#include "Tallyvane/Settings/Panes/SkyloamAboutSettings.h"
#include "Tallyvane/Settings/Panes/tests/PaneFixture.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "Tallyvane/TestSupport/PixelShots.h"

namespace tallyvane {
namespace {

// Builds the about pane with recording callbacks, so that pressing a button leaves a URL or a
// pending question in the fixture instead of reaching the desktop. The tests press the pane's
// buttons, then read those records, the labels and the central model. The mail functions are
// tested on their own with fixed texts and files. The drawing tests compare pixels under a light
// and a dark palette, and a second fixture puts named blank widgets in place of the meter panes to
// see which one is shown.
class SkyloamAboutSettingsTest : public PaneFixture {
protected:
    std::unique_ptr<SkyloamAboutSettings> pane(const std::string& section, std::optional<std::string> build = "57")
    {
        // Neither document folder is created here, so a test decides when a document can be found.
        // The callbacks capture the fixture, so a pane must not be used after it is gone.
        return std::make_unique<SkyloamAboutSettings>(SkyloamAboutSettings::Services { .model = model(),
            .section = section,
            .privacy = { .requestPermission
                = [this](std::function<void(std::string)> done) { answers.push_back(std::move(done)); } },
            .version = "2.1",
            .build = std::move(build),
            .open = [this](const QUrl& url) { opened.push_back(url); },
            .documentFolders = { root() / "missing", root() / "docs" },
            .systemName = [] { return std::string("Debian GNU/Linux 12 (bookworm)"); } });
    }
    // Questions about notification permission wait here until a test calls them, which lets it
    // answer late or out of order.
    std::vector<std::function<void(std::string)>> answers;
    std::vector<QUrl> opened;
};

TEST_F(SkyloamAboutSettingsTest, TheSectionChoosesWhichPartsShowInTheirOrder)
{
    // The section name is matched with its case: "About" equals none of the known names and gets
    // the fallback of three parts, without Startup.
    const std::vector<std::pair<std::string, QStringList>> cases {
        { "about", { "Tallyvane", "Support" } },
        { "privacy", { "Privacy" } },
        { "all", { "Tallyvane", "Startup", "Privacy", "Support" } },
        { "About", { "Tallyvane", "Privacy", "Support" } },
    };
    for (const auto& [section, titles] : cases) {
        const auto shown = pane(section);
        EXPECT_EQ(shown->sectionTitles(), titles) << section;
        // The accessor gives null where the Startup part is left out, so callers have to check it
        // unless the section is "all".
        EXPECT_EQ(shown->launchAtLogin() != nullptr, section == "all") << section;
    }
}

TEST_F(SkyloamAboutSettingsTest, AMissingBuildReadsUnavailableAndUnknownInTheMail)
{
    // An explicit nullopt is needed, because leaving the argument out would give build "57".
    const auto shown = pane("about", std::nullopt);
    EXPECT_EQ(shown->versionText()->text(), "2.1");
    EXPECT_EQ(shown->buildText()->text(), "Unavailable");
    shown->button("Send Feedback")->click();
    ASSERT_EQ(opened.size(), 1U);
    const QUrlQuery query(opened[0]);
    // The query is decoded in full before comparing, so the line break after the first line is
    // matched as a real one.
    EXPECT_TRUE(query.queryItemValue("body", QUrl::FullyDecoded).startsWith("App version: Tallyvane 2.1 (Unknown)\n"));
}

TEST(FeedbackMail, TheSystemNameComesFromOsReleaseAndAFifoThereIsPassedOver)
{
    const auto folder = makeTemporaryFolder("feedback-");
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read back.
    std::ofstream(folder / "os-release") << "NAME=Debian\nPRETTY_NAME=\"Debian GNU/Linux 13 (trixie)\"\n";
    EXPECT_EQ(FeedbackMail::systemName(folder / "os-release"), "Debian GNU/Linux 13 (trixie)");

    const auto fifo = folder / "fifo";
    // Opening a FIFO for reading normally blocks until something opens it for writing, and here
    // nothing does.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string name;
    EXPECT_TRUE(returnsWithoutWaitingOnFifo(fifo, [&] { name = FeedbackMail::systemName(fifo); }));
    // The fallback depends on the machine running the test, so only an empty name counts as wrong.
    EXPECT_FALSE(name.empty()) << "the system's own os-release or \"Linux\"";
    std::filesystem::remove_all(folder);
}

TEST(FeedbackMail, TheBodyAndTheAddressDecodeBackExactly)
{
    const auto body = FeedbackMail::body("2.1", "57", "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(body,
        "App version: Tallyvane 2.1 (57)\nSystem version: Debian GNU/Linux 12 (bookworm)\n\n"
        "What happened / What would you like?\n\n\nSteps or context:\n\n\nExpected result:\n");
    // Characters that would end or split a query item survive.
    const std::string subject = "Tallyvane feedback & more = 100% #1 +x";
    // Unescaped, the & would start a new item, the # would start the fragment, and the + would be
    // read as a space by form decoding. All three have to be percent-encoded in the query.
    const auto url = FeedbackMail::url(subject, body);
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), FeedbackMail::kContactAddress);

    // Python's own URL parser reads back what a mail program would.
    QProcess python;
    // The URL is passed as a separate argument with no shell between, so its characters need no
    // quoting. With -c, Python puts it in sys.argv[1].
    python.start("/usr/bin/python3",
        { "-c",
            "import sys, json, urllib.parse as u; p = u.urlsplit(sys.argv[1]); "
            "print(json.dumps([p.scheme, p.path, u.parse_qsl(p.query, keep_blank_values=True)]))",
            url.toString(QUrl::FullyEncoded) });
    // The exit code and output mean something only once the process has ended, so a timeout stops
    // the test here.
    ASSERT_TRUE(python.waitForFinished(30'000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const auto decoded = nlohmann::json::parse(python.readAllStandardOutput().toStdString());
    EXPECT_EQ(decoded[0], "mailto");
    EXPECT_EQ(decoded[1], FeedbackMail::kContactAddress);
    // The explicit array() calls matter: from a plain list of pairs that each begin with a string,
    // the JSON library would build an object. The parser returns a list of pairs in query order,
    // so the subject must come before the body.
    const auto items = nlohmann::json::array(
        { nlohmann::json::array({ "subject", subject }), nlohmann::json::array({ "body", body }) });
    EXPECT_EQ(decoded[2], items);
}

TEST(FeedbackMail, PrettyNameOfAnOsReleaseText)
{
    // Covers double quotes, single quotes and backslash escapes, with and without a final line
    // break. A line starting with NAME= is no substitute, and an empty value counts as no name at
    // all.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases {
        { "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)" },
        { "PRETTY_NAME='Fedora Linux 40'\n", "Fedora Linux 40" },
        { "PRETTY_NAME=Arch\\ Linux\n", "Arch Linux" },
        { "PRETTY_NAME=\"Say \\\"hi\\\"\"", "Say \"hi\"" },
        { "NAME=Debian\n", std::nullopt },
        { "PRETTY_NAME=\"\"\n", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(FeedbackMail::prettyName(text), expected) << text;
}

TEST_F(SkyloamAboutSettingsTest, DocumentsOpenWhereTheyAreAndMissingOnesDoNothing)
{
    // The pane is built before the docs folder exists, so the second press succeeds only if the
    // folders are searched at each press and not once at construction.
    const auto shown = pane("about");
    shown->button("Licenses")->click();
    EXPECT_TRUE(opened.empty());
    std::filesystem::create_directories(root() / "docs");
    std::ofstream(root() / "docs" / "THIRD_PARTY_NOTICES.md") << "notices";
    shown->button("Licenses")->click();
    ASSERT_EQ(opened.size(), 1U);
    // The first folder in the list is still missing, so the search has to go on to the second.
    EXPECT_EQ(
        opened[0], QUrl::fromLocalFile(QString::fromStdString((root() / "docs" / "THIRD_PARTY_NOTICES.md").string())));
    shown->button("Website and Support")->click();
    EXPECT_EQ(opened.back().scheme(), "https");
}

// "Website and Support" is drawn as a link among the buttons: the pane's ground under its title,
// no frame, and its letters in the link colour.
TEST_F(SkyloamAboutSettingsTest, TheWebsiteIsALink)
{
    // The palette belongs to the whole application, so it is kept to be put back for the tests
    // that follow.
    const QPalette former = QApplication::palette();
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? darkened(former) : former);
        const auto shown = pane("about");
        shown->resize(640, 900);
        shown->show();
        // Delivers the pending show and layout events, so that the widgets have their final places
        // before they are measured.
        QApplication::processEvents();
        // Cuts the widget's rectangle out of a picture of the whole pane, so that the ground
        // painted behind a widget without a fill is part of the result.
        const auto drawnPart = [&](const QWidget& widget) {
            return shown->grab().toImage().copy(QRect(widget.mapTo(shown.get(), QPoint(0, 0)), widget.size()));
        };
        keepPixelShot(shown->grab().toImage(), QStringLiteral("about-%1").arg(dark ? "dark" : "light"));
        const QPushButton* website = shown->button("Website and Support");
        const QPushButton* licenses = shown->button("Licenses");
        ASSERT_TRUE(website && licenses);
        // Taken from the widget holding the buttons, where the most frequent colour is the bare
        // ground between and around them.
        const QColor ground = commonestColour(drawnPart(*licenses->parentWidget()));
        EXPECT_EQ(commonestColour(drawnPart(*website)), ground) << "a link has no fill of its own";
        EXPECT_NE(commonestColour(drawnPart(*licenses)), ground) << "a button keeps its bevel";
        const QImage letters = drawnPart(*website);
        const QColor link = shown->palette().color(QPalette::Link);
        int linkInk = 0;
        for (int y = 0; y < letters.height(); ++y)
            for (int x = 0; x < letters.width(); ++x) {
                const QColor c = letters.pixelColor(x, y);
                // Counts a pixel as link ink if it differs from the ground, has more than 40
                // levels more blue than red, and lies within 20 degrees of the link's hue. Pure
                // blue passes the second test with 255, while a grey has a difference of 0 and
                // drops out.
                linkInk += c != ground && c.blue() - c.red() > 40 && std::abs(c.hue() - link.hue()) < 20;
            }
        EXPECT_GT(linkInk, 20);
        // Smoothed letter edges are blends with the ground, so the contrast is judged by the
        // strongest ink.
        EXPECT_GE(strongestInkContrast(letters, ground), 4.5);
    }
    QApplication::setPalette(former);
}

// The desktop turning dark or light while the pane is open: "Website and Support" takes the new
// link colour at once, as a pane opened then draws it.
TEST_F(SkyloamAboutSettingsTest, ALiveAppearanceSwitchRedrawsTheLinkAsAFreshPane)
{
    for (const Appearance to : { Appearance::dark, Appearance::light }) {
        const std::string name = std::string("about pane") + (to == Appearance::dark ? " to dark" : " to light");
        SCOPED_TRACE(name);
        // Passes a way to build panes, because the switched pane is compared with one built fresh
        // in the new appearance. Not a single pixel may differ.
        EXPECT_EQ(ChartPixels::pixelsUnlikeFresh(
                      to, { 640, 900 }, [&] { return pane("about"); }, name, withReadableLinks),
            0);
    }
}

TEST_F(SkyloamAboutSettingsTest, LaunchAtLoginGoesThroughTheCentralModelAndNoUpdaterIsOffered)
{
    // Only this section has the launch at login box, which the clicks below need.
    const auto shown = pane("all");
    // Updates come from the package manager: no button pretends otherwise.
    EXPECT_EQ(shown->button("Check for Updates\u2026"), nullptr);

    shown->launchAtLogin()->click();
    EXPECT_TRUE(model().state().loginAtLaunch);
    // The switch is backed by a file in the autostart folder: the first click creates it and the
    // second removes it. The message stays hidden as long as there is no trouble to report.
    EXPECT_TRUE(std::filesystem::exists(root() / "config" / "autostart" / "tallyvane.desktop"));
    EXPECT_TRUE(shown->generalMessage()->isHidden());
    shown->launchAtLogin()->click();
    EXPECT_FALSE(std::filesystem::exists(root() / "config" / "autostart" / "tallyvane.desktop"));
}

TEST_F(SkyloamAboutSettingsTest, ThePrivacyStatementAndEachNotificationRequestsMessage)
{
    const auto shown = pane("privacy");
    auto* message = shown->privacy()->message();
    EXPECT_TRUE(message->isHidden()) << "only the button and the statement before a request";
    std::vector<std::string> shownTexts;
    // The pane is never shown, so isVisible() would be false for every label. isVisibleTo() tells
    // which would appear with the pane, and leaves out the message that is hidden on its own.
    for (const auto* label : shown->privacy()->findChildren<QLabel*>())
        if (label->isVisibleTo(shown->privacy()))
            shownTexts.push_back(label->text().toStdString());
    EXPECT_EQ(shownTexts,
        std::vector<std::string> { "Settings, usage and weather history stay on this computer. No packet contents, "
                                   "prompts or transcripts are collected. This development build sends no app "
                                   "analytics. Requests go directly to the selected providers." });
    shown->privacy()->enableNotifications()->click();
    shown->privacy()->enableNotifications()->click();
    ASSERT_EQ(answers.size(), 2U) << "each press asks on its own";
    // The second question is answered first. The older question's answer then replaces the text,
    // because arrival order counts and not the order of the presses.
    answers[1]("Notifications are off. You can change them in System Settings.");
    EXPECT_EQ(message->text(), "Notifications are off. You can change them in System Settings.");
    answers[0]("Notifications enabled");
    EXPECT_EQ(message->text(), "Notifications enabled") << "the last answer to arrive decides";
    EXPECT_FALSE(message->isHidden());
}

// Stands in for the meter panes with blank widgets that carry the meter's name as object name, so
// a test can tell which pane is shown. Each build is recorded in order.
class MeterAppearanceTest : public PaneFixture {
protected:
    std::unique_ptr<MeterAppearanceSettings> view()
    {
        return std::make_unique<MeterAppearanceSettings>(
            MeterAppearanceSettings::Services { .model = model(), .meterPane = [this](const std::string& meter) {
                                                   built.push_back(meter);
                                                   auto* pane = new QWidget;
                                                   pane->setObjectName(QString::fromStdString(meter));
                                                   return pane;
                                               } });
    }
    std::vector<std::string> built;
    QObject presentation;
};

TEST_F(MeterAppearanceTest, ShowingTheViewTurnsGeneralIntoWeather)
{
    // The panes need the presentation, so it is set before the view is built.
    model().setPresentation(&presentation);
    const auto shown = view();
    shown->show();
    EXPECT_EQ(model().state().settingsSection, "weather");
    EXPECT_EQ(shown->meterPicker()->current(), "weather");
    ASSERT_NE(shown->shownPane(), nullptr);
    EXPECT_EQ(shown->shownPane()->objectName(), "weather");

    // One click has to reach three places: the model's section, the stored preference and the pane
    // on show.
    shown->meterPicker()->button("models")->click();
    EXPECT_EQ(model().state().settingsSection, "models");
    EXPECT_EQ(defaults->text("window.settingsSection"), "models");
    EXPECT_EQ(shown->shownPane()->objectName(), "models");
}

TEST_F(MeterAppearanceTest, ASectionThatIsNoMeterShowsWeatherWithNothingPicked)
{
    model().setPresentation(&presentation);
    // A section belonging to another pane is left as it is. The picker then has no current entry,
    // and weather is only the pane to look at, not a choice written back to the model.
    model().setSettingsSection("privacy");
    const auto shown = view();
    shown->show();
    EXPECT_EQ(model().state().settingsSection, "privacy");
    EXPECT_EQ(shown->meterPicker()->current(), "");
    EXPECT_EQ(shown->shownPane()->objectName(), "weather");
}

TEST_F(MeterAppearanceTest, WithoutThePresentationOnlyThePickerShows)
{
    const auto shown = view();
    EXPECT_EQ(shown->shownPane(), nullptr);
    // The empty record shows that the factory was not even called, which a null pane alone would
    // not prove.
    EXPECT_TRUE(built.empty());
    model().setPresentation(&presentation);
    // The view already exists and no events are processed in between, so it has to react to the
    // model's change directly.
    EXPECT_NE(shown->shownPane(), nullptr);
}

} // namespace
} // namespace tallyvane
