/*
 * Exercises the settings workspace as a whole: the section stored in the model picks the pane, the
 * confirmations guard what is destructive, and the exports write files into a temporary home.
 * Tests set the section, build the workspace from the harness's context and then look at the pane
 * it shows. The harness answers confirmations and save panels at once from `answer` and `saveTo`,
 * so a call returns with its effect done. Monitor and presentation must be in the wanted state
 * before the workspace is built, since the context is taken at that moment.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "BandwidthCore/TrafficArchive.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Settings/AccountsPane.h"
#include "Tallyvane/Settings/GeneralPane.h"
#include "Tallyvane/Settings/MenuBarPane.h"
#include "Tallyvane/Settings/MeterPanes.h"
#include "Tallyvane/Settings/PrivacyPane.h"
#include "Tallyvane/Settings/SettingsPaneSlots.h"
#include "Tallyvane/Settings/SettingsWorkspace.h"
#include "Tallyvane/Settings/tests/SettingsHarness.h"
#include "Tallyvane/System/Analysis/SystemMeasurements.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "Tallyvane/TestSupport/DrawnText.h"

namespace tallyvane {
namespace {

// Owns the workspace under test, which most tests build through make() once their model, slots and
// monitor are ready.
class Workspace : public SettingsHarness {
protected:
    void dropViews() override
    {
        // The workspace goes before the account list is emptied, so none of its views is left to
        // look up an account that is no longer there.
        workspace.reset();
        ModelKind::setClaudeAccounts({});
    }
    SettingsWorkspace& make()
    {
        // The new workspace is fully built before the assignment destroys a former one. A test
        // that must not have two at a time resets the pointer itself.
        workspace = std::make_unique<SettingsWorkspace>(context());
        return *workspace;
    }
    std::unique_ptr<SettingsWorkspace> workspace;
};

// A section id as the model stores it, and the pane it has to lead to.
struct RouteCase {
    const char* section;
    SettingsPane pane;
};

// One workspace follows the section through all cases. Ids are matched exactly, so "Accounts" with
// a capital is as unknown as "display", and both lead to the general pane.
TEST_F(Workspace, EachSectionShowsItsPaneAndAnyOtherIdTheGeneralOne)
{
    makeMonitor();
    const RouteCase cases[] = {
        { "general", SettingsPane::general },
        { "menubar", SettingsPane::menuBar },
        { "accounts", SettingsPane::accounts },
        { "system", SettingsPane::system },
        { "weather", SettingsPane::weather },
        { "bandwidth", SettingsPane::bandwidth },
        { "models", SettingsPane::models },
        { "privacy", SettingsPane::privacy },
        { "about", SettingsPane::about },
        { "", SettingsPane::general },
        { "display", SettingsPane::general },
        { "Accounts", SettingsPane::general },
    };
    make();
    for (const auto& [section, pane] : cases) {
        model->setSettingsSection(section);
        ASSERT_EQ(workspace->shownPane(), pane) << section;
    }
    // The panes this workspace builds itself, by their type.
    model->setSettingsSection("accounts");
    EXPECT_TRUE(qobject_cast<AccountsPane*>(workspace->pane()));
    model->setSettingsSection("privacy");
    EXPECT_TRUE(qobject_cast<PrivacyPane*>(workspace->pane()));
    model->setSettingsSection("menubar");
    EXPECT_TRUE(qobject_cast<MenuBarPane*>(workspace->pane()));
    model->setSettingsSection("nonsense");
    EXPECT_TRUE(qobject_cast<GeneralPane*>(workspace->pane()));
    // The about pane comes from its slot; an empty slot shows nothing.
    model->setSettingsSection("about");
    // The route is still the about pane; only the widget is missing, because no test code has
    // filled the slot here.
    EXPECT_EQ(workspace->pane(), nullptr);
}

// Every category page has the panes' look: its controls at the small size, whether the page
// builds them itself or a meter's pane does.
TEST_F(Workspace, CategoryPagesShowSmallControls)
{
    makeMonitor();
    make();
    // The size every button is measured against, taken from the shared text styles and not written
    // as a number.
    const QFont small = TextStyles::font(TextStyle::callout);
    for (const char* section : { "general", "menubar", "accounts", "system", "bandwidth", "models", "privacy" }) {
        model->setSettingsSection(section);
        ASSERT_NE(workspace->pane(), nullptr) << section;
        const auto controls = workspace->pane()->findChildren<QAbstractButton*>();
        // A page without buttons would pass the loop below unchecked. QAbstractButton covers push
        // buttons, tool buttons and check boxes alike.
        ASSERT_FALSE(controls.empty()) << section;
        for (const auto* control : controls)
            EXPECT_EQ(control->font().pointSizeF(), small.pointSizeF())
                << section << ": " << control->text().toStdString();
    }
}

// The factory notes the widget it made, so the test can tell that the workspace shows that very
// widget and not merely some pane.
TEST_F(Workspace, AFilledSlotSuppliesItsPaneAndAnEmptyOneNothing)
{
    QWidget* made = nullptr;
    panes.fill(SettingsSlot::about, [&made](const SettingsContext&, bool) {
        made = new QWidget;
        return made;
    });
    // Chosen before the workspace exists, so its first pane already comes from the slot.
    model->setSettingsSection("about");
    make();
    EXPECT_EQ(workspace->pane(), made);
    panes.clear(SettingsSlot::about);
    // Asks the slots directly: after clear() the factory is gone and make() gives null.
    EXPECT_EQ(panes.make(SettingsSlot::about, context()), nullptr);
}

TEST_F(Workspace, WithoutThePresentationThePageIsEmpty)
{
    // The harness set a presentation in SetUp(); it is taken away before the workspace is built.
    // Both the route and the pane are then empty, although the model still has a section.
    model->setPresentation(nullptr);
    make();
    EXPECT_FALSE(workspace->shownPane().has_value());
    EXPECT_EQ(workspace->pane(), nullptr);
}

// The repair belongs to showing. An unknown section is replaced by "general" in the model and in
// the defaults, while a known one causes no write.
TEST_F(Workspace, ComingOnScreenRepairsOnlyAnUnknownSection)
{
    model->setSettingsSection("display");
    make().show();
    EXPECT_EQ(model->state().settingsSection, "general");
    EXPECT_EQ(defaults->text("window.settingsSection"), "general");
    // Hidden first, so that the later show() is a real change and runs the same step again.
    workspace->hide();

    // A known section is left alone, and "general" is not written again.
    defaults->remove("window.settingsSection");
    model->setSettingsSection("accounts");
    // Removed again after the section is set, so a value found below could only have been written
    // by show().
    defaults->remove("window.settingsSection");
    workspace->show();
    EXPECT_EQ(model->state().settingsSection, "accounts");
    EXPECT_FALSE(defaults->text("window.settingsSection").has_value());
}

TEST_F(Workspace, DisconnectAsksNamingTheKindAndDisconnectsItOnlyWhenConfirmed)
{
    ModelKind::setClaudeAccounts({ { .id = "ab12cd34", .label = "work laptop", .email = std::nullopt } });
    // The raw value is "claude." followed by the registered id; the title asked for below takes
    // the account's label through it.
    const ModelKind account { "claude.ab12cd34" };
    model->setConnected(account.rawValue, true);
    make();

    answer = false; // Cancel, Escape or closing the dialog
    // The harness records the question and returns `answer` within this call, so the outcome can
    // be checked on the next line.
    workspace->askDisconnect(account);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Disconnect Claude \u00b7 Work Laptop from Tallyvane?");
    EXPECT_EQ(asked[0].destructiveButton, "Disconnect");
    EXPECT_EQ(asked[0].message,
        "This removes this app\u2019s connection and current reading. Saved history is "
        "retained. Your other apps stay signed in.");
    EXPECT_TRUE(model->state().connected.contains(account.rawValue));
    // The pending account is cleared after either answer. If it stayed after a cancel, the
    // workspace would still count as disconnecting.
    EXPECT_FALSE(workspace->disconnecting().has_value());

    answer = true;
    workspace->askDisconnect(account);
    EXPECT_FALSE(model->state().connected.contains(account.rawValue));
    EXPECT_FALSE(workspace->disconnecting().has_value());
    // Without a kind the title falls back to the word "provider".
    EXPECT_EQ(SettingsRoute::disconnect(std::nullopt).title, "Disconnect provider from Tallyvane?");
}

// The red titles of the "Clear …" buttons read at 4.5:1 on the buttons' own faces as drawn, light
// and dark, also after the appearance changes under a shown pane; they stay red.
TEST_F(Workspace, DestructiveButtonTitlesReadOnTheirFacesInEitherAppearance)
{
    const QPalette former = QApplication::palette();
    model->setSettingsSection("privacy");
    make();
    workspace->resize(640, 700);
    workspace->show();
    // The same shown workspace passes through light, dark and light again, so colours fixed when
    // the pane was built, or not turned back afterwards, are caught.
    for (const bool dark : { false, true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? darkened(former) : former);
        QApplication::processEvents();
        // Asked for in each pass, so no pointer from before a palette change is used.
        auto* privacy = qobject_cast<PrivacyPane*>(workspace->pane());
        ASSERT_TRUE(privacy);
        for (const char* title : { "Clear traffic history\u2026", "Clear speed-test history\u2026",
                 "Clear system and connection history\u2026" }) {
            auto* button = privacy->button(QString::fromUtf8(title));
            ASSERT_TRUE(button) << title;
            // The first 11 characters still tell the three apart: "Clear traff", "Clear speed" and
            // "Clear syste".
            button->setObjectName(QString::fromUtf8(title).left(11));
            EXPECT_GE(inkContrastInWindow(*button), 4.5) << title;
            const QColor ink = button->palette().color(QPalette::ButtonText);
            // Contrast alone would be met by black text. Red has to exceed green by more than 0.2
            // on a scale from 0 to 1: 0.80 against 0.55 passes, any grey fails.
            EXPECT_GT(ink.redF(), ink.greenF() + 0.2) << title << " " << ink.name().toStdString();
        }
    }
    QApplication::setPalette(former);
}

// Every pane's texts, the explanatory notes among them, read at 4.5:1 under a dark palette whose
// desktop states no colour scheme (it leaves the toolkit's light placeholder colour in place), and
// still after the desktop switches while the pane is shown: built light and turned dark, built dark
// and turned light.
TEST_F(Workspace, EveryPanesTextsReadInADarkPaletteAndAfterASwitch)
{
    makeMonitor();
    const QPalette former = QApplication::palette();
    const QPalette dark = darkened(former);
    for (const char* section :
        { "general", "menubar", "accounts", "system", "weather", "bandwidth", "models", "privacy" })
        for (const bool builtDark : { true, false }) {
            // The palette is set before the workspace is built, because the point is which colours
            // a pane takes over at that time.
            QApplication::setPalette(builtDark ? dark : former);
            model->setSettingsSection(section);
            make();
            workspace->resize(900, 1600);
            workspace->show();
            QApplication::processEvents();
            // A section without a pane has no texts to measure.
            if (!workspace->pane())
                continue;
            // The first pass measures the pane as built, the second after the switch. Over both
            // builds that gives four pictures for each section that has a pane.
            for (const bool shownDark : { builtDark, !builtDark }) {
                // For example "settings-privacy-built-dark-shown-light"; the name tells the
                // pictures apart and labels a failure.
                const std::string name = std::string("settings-") + section
                    + (builtDark ? "-built-dark" : "-built-light") + (shownDark ? "-shown-dark" : "-shown-light");
                // The helper sets the palette itself and returns the offending texts. Comparing
                // with an empty string makes a failure list them.
                EXPECT_EQ(unreadableTextsUnder(*workspace, shownDark ? dark : former, name), "") << name;
            }
            // Dropped before the next palette is set, so the old pane does not live through a
            // change meant for the next one.
            workspace.reset();
        }
    QApplication::setPalette(former);
}

// Cancelled and confirmed clicks are compared on a monitor archive with real content: three
// questions that change nothing, then one that clears.
TEST_F(Workspace, PrivacyButtonsOnlyAskAndTheSystemHistoryGoesOnlyWhenConfirmed)
{
    makeMonitor().start(false);
    run(11);
    // An archive that was empty from the start would make the final check meaningless.
    ASSERT_FALSE(monitor->archive().buckets.empty());
    model->setSettingsSection("privacy");
    make();
    auto* privacy = qobject_cast<PrivacyPane*>(workspace->pane());
    ASSERT_TRUE(privacy);
    // Linux grants the Wi-Fi name to every user: there is no permission to ask for.
    EXPECT_EQ(privacy->findChildren<QPushButton*>().size(), 5);

    // The order of the clicks fixes the order of the questions: `asked` holds speed tests at 0,
    // traffic at 1 and the system history at 2.
    answer = false;
    privacy->button(QStringLiteral("Clear speed-test history\u2026"))->click();
    privacy->button(QStringLiteral("Clear traffic history\u2026"))->click();
    privacy->button(QStringLiteral("Clear system and connection history\u2026"))->click();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], SettingsRoute::clearSpeedTests());
    EXPECT_EQ(asked[0].message, ""); // the speed-test dialog has no message
    EXPECT_EQ(asked[1].title, "Clear this app\u2019s traffic history?");
    EXPECT_EQ(asked[2].destructiveButton, "Clear history");
    EXPECT_FALSE(monitor->archive().buckets.empty());

    answer = true;
    // The same button as before with only the answer changed, so the clearing depends on the
    // confirmation alone.
    privacy->button(QStringLiteral("Clear system and connection history\u2026"))->click();
    EXPECT_TRUE(monitor->archive().buckets.empty());
}

TEST_F(Workspace, TheSystemExportWritesTheGaugeArchiveAndACancelledSaveNothing)
{
    makeMonitor().start(false);
    run(11);
    make();
    // No path is how the save panel reports a cancel.
    saveTo.reset();
    workspace->exportSystemReadings();
    // The whole home folder is checked, so a file under another name would be noticed too.
    EXPECT_TRUE(std::filesystem::is_empty(root() / "home"));

    saveTo = root() / "home" / "System-and-WiFi.csv";
    workspace->exportSystemReadings();
    std::ifstream file(*saveTo);
    std::stringstream read;
    read << file.rdbuf();
    const std::string text = read.str();
    EXPECT_TRUE(text.starts_with("\"bucket_utc\",\"bucket_seconds\",\"metric\",\"mean\",\"unit\",\"sample_count\"\n"));
    // More than two line ends: the header and at least two rows of readings.
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 2);
    // The export reports failures through the panels' showError, which the harness collects here.
    EXPECT_TRUE(errors.empty());
}

// A file that cannot be opened gives an empty text and no error, so a missing export shows up as a
// failed comparison.
std::string savedText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream read;
    read << in.rdbuf();
    return read.str();
}

TEST_F(Workspace, TheAggregateExportWritesEveryArchiveBucketInQuotes)
{
    // One minute bucket in the store's archive file, as the store keeps it between runs.
    // A whole minute of the last hour: the store keeps its archive to the retention period.
    const double minute = std::floor(unixSeconds(Clock::system().now()) / 60 - 60) * 60;
    // The start is a multiple of 60: with the clock at 10000 s it is floor(166.67 - 60) * 60 =
    // 6360. The byte counts and the fractional 58.5 are chosen to show how whole and broken
    // numbers are written.
    const TrafficBucket bucket {
        .start = dateFromUnixSeconds(minute), .seconds = 60, .download = 1500, .upload = 300, .observedSeconds = 58.5
    };
    // The folder is optional and is dereferenced below. The file has to be in place before the
    // store is built, which reads it while loading.
    ASSERT_TRUE(model->cacheFolder());
    std::ofstream(*model->cacheFolder() / BandwidthModel::kArchiveFile)
        << nlohmann::json(TrafficArchive({ bucket }, std::nullopt)).dump();
    BandwidthModel bandwidth(*model);
    // Ends the loading before the export, which would otherwise find no bucket yet.
    bandwidth.finishLoading();
    SettingsContext withStore = context();
    // make() uses the harness's context, which has no traffic store, so this test adds one to a
    // copy and builds its own workspace. The page is declared after the store and is therefore
    // destroyed before it.
    withStore.bandwidth = &bandwidth;
    SettingsWorkspace page(withStore);

    saveTo = root() / "home" / "Aggregate-Traffic-History.csv";
    page.exportAggregateTraffic();
    // Whole byte counts are written with a decimal, 1500 as "1500.0", while the bucket length
    // stays "60".
    EXPECT_EQ(savedText(*saveTo),
        "\"bucket_time_utc\",\"bucket_seconds\",\"download_bytes\",\"upload_bytes\",\"observed_seconds\"\n"
        "\"" + SystemMeasurements::utcStamp(bucket.start)
            + "\",\"60\",\"1500.0\",\"300.0\",\"58.5\"\n");

    // Without the presentation nothing is offered.
    std::filesystem::remove(*saveTo);
    // `saveTo` still names a file, so its absence afterwards shows that the export stopped before
    // writing.
    model->setPresentation(nullptr);
    page.exportAggregateTraffic();
    EXPECT_FALSE(std::filesystem::exists(*saveTo));
}

// The accounts pane over 100 fetch passes (a card busy and back, a new reading, a message, the
// settings written): the same cards and controls show the new state, and the scroll position and
// the focused button stay. A further account connected adds only its own card.
TEST_F(Workspace, FetchPassesUpdateTheAccountCardsInPlaceAndKeepTheUsersPlace)
{
    model->setSettingsSection("accounts");
    auto& shown = make();
    // Gives the widget a shown state, with layout and focus, without putting a window on the
    // screen.
    shown.setAttribute(Qt::WA_DontShowOnScreen);
    // Low on purpose: the cards must not fit, or there would be nothing to scroll.
    shown.resize(640, 300);
    shown.show();
    QCoreApplication::processEvents();
    auto* pane = qobject_cast<AccountsPane*>(shown.pane());
    ASSERT_NE(pane, nullptr);
    // Maps each card's title to a guarded pointer. A QPointer turns null when its widget is
    // destroyed, so a card that was rebuilt under the same title no longer equals the earlier
    // entry.
    const auto cardsOf = [&] {
        std::map<QString, QPointer<QGroupBox>> cards;
        for (auto* box : shown.pane()->findChildren<QGroupBox*>())
            cards[box->title()] = box;
        return cards;
    };
    const auto cards = cardsOf();
    ASSERT_TRUE(cards.contains(QStringLiteral("Codex")));
    QPointer<QPushButton> check;
    for (auto* button : cards.at(QStringLiteral("Codex"))->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Check now"))
            check = button;
    ASSERT_FALSE(check.isNull());
    check->setFocus();
    auto* scroll = shown.findChild<QScrollArea*>()->verticalScrollBar();
    // setValue() clamps to the maximum, so with a shorter page the position would not be 120 and
    // the later checks would fail for the wrong reason.
    ASSERT_GE(scroll->maximum(), 120);
    scroll->setValue(120);
    // The total over the workspace. It catches widgets that are added in each pass and left
    // behind, which the cards' own map would not show.
    const auto widgets = shown.findChildren<QWidget*>().size();

    // The user's place: same pane, same scroll position, the button alive and still focused. It is
    // checked after the passes and again after a card was added.
    const auto place = [&](const std::string& when) {
        EXPECT_EQ(shown.pane(), pane) << when;
        EXPECT_EQ(scroll->value(), 120) << when;
        EXPECT_FALSE(check.isNull()) << when;
        EXPECT_EQ(shown.focusWidget(), check.data()) << when;
    };
    const Date start = clock.now();
    for (int pass = 0; pass < 100; ++pass) {
        clock.advance(Seconds(180));
        model->setModelBusy("claude", true);
        // Busy on even passes only and not cleared within the pass; the last one, 99, is odd, so
        // Gemini ends idle as it began.
        model->setModelBusy("gemini", pass % 2 == 0);
        // Run while Claude is busy, so the card really goes through that state and does not only
        // see the final one.
        QCoreApplication::processEvents();
        model->publishReading("claude",
            { { { "7 days", double(pass % 90), std::nullopt, std::nullopt } }, clock.now(), clock.now(), true });
        model->setModelMessage("codex", "Pass " + std::to_string(pass));
        model->setModelBusy("claude", false);
        // Ten of the passes write the settings, and the interval changes each time: 600 at pass 0,
        // 300 at 10, 600 at 20.
        if (pass % 10 == 0) {
            AppSettings settings = model->state().settings;
            settings.modelIntervalSeconds = pass % 20 ? 300 : 600;
            model->setSettings(settings);
        }
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(shown.findChildren<QWidget*>().size(), widgets);
    // Same titles and same widgets: a pane rebuilt during the passes would leave null pointers in
    // the first map.
    EXPECT_EQ(cardsOf(), cards);
    place("after 100 passes");
    // Hidden labels may keep an old text, so only those visible within the pane are counted.
    const auto texts = [&] {
        std::vector<QString> result;
        for (auto* label : shown.pane()->findChildren<QLabel*>())
            if (label->isVisibleTo(shown.pane()))
                result.push_back(label->text());
        return result;
    };
    // Only the latest message may be on the page: the one from pass 99, once, and not its
    // predecessor.
    EXPECT_EQ(std::ranges::count(texts(), QStringLiteral("Pass 99")), 1);
    EXPECT_EQ(std::ranges::count(texts(), QStringLiteral("Pass 98")), 0);
    // The clock moves 180 s before each reading, so the last one lies 100 * 180 = 18000 s, five
    // hours, after the start.
    const Date last = start + Seconds(100 * 180.0);
    const auto lastText = QString::fromStdString(ModelTimeFormat {}.abbreviatedDateTime(last));
    EXPECT_EQ(std::ranges::count(texts(), lastText), 1) << "Claude's last reading";

    // A further Claude account connected: its card comes between Claude's and Gemini's.
    ModelKind::setClaudeAccounts({ { "team", "team", std::nullopt } });
    // The id is "claude." plus the "team" just registered, which ties the connection to that
    // account's entry.
    model->setConnected("claude.team", true);
    QCoreApplication::processEvents();
    const auto after = cardsOf();
    EXPECT_EQ(after.size(), cards.size() + 1);
    // The former cards are compared one by one, so the one extra card is the only difference.
    for (const auto& [title, card] : cards)
        EXPECT_EQ(after.at(title), card) << title.toStdString();
    // The label "team" appears with a capital in the card's title.
    const auto team
        = std::ranges::find_if(after, [](const auto& entry) { return entry.first.contains(QStringLiteral("Team")); });
    ASSERT_NE(team, after.end());
    // Places in the pane's layout; differences of exactly 1 mean that the new card stands directly
    // between Claude's and Gemini's.
    const auto at = [&](QGroupBox* card) { return shown.pane()->layout()->indexOf(card); };
    EXPECT_EQ(at(team->second), at(after.at(QStringLiteral("Claude"))) + 1);
    EXPECT_EQ(at(after.at(QStringLiteral("Gemini \u00b7 Experimental"))), at(team->second) + 1);
    place("an account connected");
}

} // namespace
} // namespace tallyvane
