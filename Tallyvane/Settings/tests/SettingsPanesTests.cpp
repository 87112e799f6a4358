/*
 * Drives single settings panes against a real central model and checks what reaches the settings
 * record, the stored defaults and the screen. A pane gets the context the fixture keeps, a click
 * goes through it to the model, and the test reads the model's state or the widget back. The
 * accounts content is first checked without widgets, by turning an AppModelState into cards; later
 * tests show the pane and measure its pixels, its texts or its accessible order. Palette, default
 * locale and the list of further Claude accounts belong to the whole process, so they are put back
 * after use.
 */
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Settings/AccountsContent.h"
#include "Tallyvane/Settings/AccountsPane.h"
#include "Tallyvane/Settings/GeneralPane.h"
#include "Tallyvane/Settings/MenuBarPane.h"
#include "Tallyvane/Settings/MeterPanes.h"
#include "Tallyvane/Settings/tests/SettingsHarness.h"
#include "Tallyvane/TestSupport/ChannelDistance.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "Tallyvane/TestSupport/DrawnText.h"

namespace tallyvane {
namespace {

// Keeps one context alive for the panes a test builds. A test that needs the system monitor calls
// makeMonitor() and then builds `held` again, because the context carries plain pointers taken at
// the moment context() ran.
class Panes : public SettingsHarness {
protected:
    void SetUp() override
    {
        // The base goes first: context() dereferences the model and the defaults, which have to
        // exist by then.
        SettingsHarness::SetUp();
        held = std::make_unique<SettingsContext>(context());
    }
    // The further accounts are static data of ModelKind, not of the model, so a list registered by
    // one test would otherwise still be there for the next.
    void dropViews() override { ModelKind::setClaudeAccounts({}); }
    std::unique_ptr<SettingsContext> held;
};

// One control of a pane and the one field of the settings record it may change.
struct ControlCase {
    // The id the pane is built for; the same id labels a failed comparison.
    const char* category;
    std::function<void(MeterPane&)> use;
    std::function<void(AppSettings&)> expected;
};

// Each case starts from the same record, uses one control and compares the whole record, so a
// control that also touched a neighbouring field fails just like one that did nothing.
TEST_F(Panes, EachControlWritesTheWholeRecordWithOnlyItsOwnFieldChanged)
{
    const ControlCase cases[] = {
        { "weather", [](MeterPane& pane) { pane.collectSwitch()->click(); },
            [](AppSettings& settings) { settings.weather.collect = false; } },
        { "bandwidth", [](MeterPane& pane) { pane.collectSwitch()->click(); },
            [](AppSettings& settings) { settings.bandwidth.collect = false; } },
        { "models", [](MeterPane& pane) { pane.collectSwitch()->click(); },
            [](AppSettings& settings) { settings.models.collect = false; } },
        { "bandwidth", [](MeterPane& pane) { pane.perAppSwitch()->click(); },
            [](AppSettings& settings) { settings.perAppBandwidth = false; } },
        { "models",
            [](MeterPane& pane) {
                // QComboBox emits `activated` only for a user's choice, not for setCurrentIndex(),
                // so the signal is sent by hand after the index is set. Index 2 is the item that
                // stands for 600 seconds.
                pane.intervalPicker()->setCurrentIndex(2);
                emit pane.intervalPicker()->activated(2);
            },
            [](AppSettings& settings) { settings.modelIntervalSeconds = 600; } },
    };
    for (const auto& [category, use, expected] : cases) {
        // Place, unit and weather interval are touched by none of the cases. They are filled in so
        // that a pane writing a fresh record, instead of a changed copy of the current one, would
        // lose them and fail the comparison.
        AppSettings start;
        start.place = Place { .name = "Lyon", .latitude = 45.76, .longitude = 4.84 };
        start.fahrenheit = true;
        start.weatherIntervalSeconds = 900;
        model->setSettings(start);
        // The pane is built after the settings are in the model and goes at the end of the pass,
        // so no earlier pane reacts to the next case's setSettings().
        MeterPane pane(*held, category);
        use(pane);
        AppSettings want = start;
        // The expectation is the start record with one edit. For the interval case that is 600
        // seconds beside the untouched 900 of the weather interval.
        expected(want);
        EXPECT_EQ(model->state().settings, want) << category;
    }
}

// Two clicks on the monitoring switch have to be a round trip. Per-app traffic starts switched
// off, so a pane that switched it on together with monitoring would show up in the final
// comparison.
TEST_F(Panes, MonitoringOffAndOnLeavesPerAppTrafficAlone)
{
    AppSettings start;
    start.perAppBandwidth = false;
    model->setSettings(start);
    MeterPane pane(*held, "bandwidth");
    pane.collectSwitch()->click();
    EXPECT_FALSE(model->state().settings.bandwidth.collect);
    // The per-app switch stays usable while monitoring is off; its setting is independent of
    // `collect`.
    EXPECT_TRUE(pane.perAppSwitch()->isEnabled());
    pane.collectSwitch()->click();
    // Comparing with `start` covers both halves at once: `collect` is true again and
    // `perAppBandwidth` is still false.
    EXPECT_EQ(model->state().settings, start);
}

// A stored interval need not be one the picker offers. 420 seconds matches no item and gives index
// -1, rather than showing a neighbouring choice that is not the one in force.
TEST_F(Panes, AnIntervalOutsideTheThreeSelectsNoItem)
{
    AppSettings start;
    start.modelIntervalSeconds = 420;
    model->setSettings(start);
    MeterPane pane(*held, "models");
    EXPECT_EQ(pane.intervalPicker()->currentIndex(), -1);
    // The pane is already built here, so this also checks that the picker follows a later change
    // of the model: 300 seconds are 5 minutes.
    start.modelIntervalSeconds = 300;
    model->setSettings(start);
    EXPECT_EQ(pane.intervalPicker()->currentText(), "Every 5 minutes");
}

// Nothing in this test reports a helper version, so the pane has to leave the helper's section
// out. The system category has no collection switch either, and its accessor gives null, which
// callers must expect.
TEST_F(Panes, TheSystemPaneShowsTheHelperOnlyWhileAVersionIsReported)
{
    makeMonitor();
    // The context from SetUp() was taken before the monitor was made; built again, it hands the
    // pane the monitor and its preferences.
    held = std::make_unique<SettingsContext>(context());
    MeterPane pane(*held, "system");
    EXPECT_EQ(pane.helperSettings(), nullptr);
    EXPECT_EQ(pane.collectSwitch(), nullptr);
}

// The stored Dock value is set before the pane is built and must come through untouched, although
// the pane has no control for it.
TEST_F(Panes, TheGeneralPaneOffersNoDockSwitchAndKeepsTheStoredSetting)
{
    defaults->set("app.showInDock", { true });
    GeneralPane pane(*held);
    const auto switches = pane.findChildren<QCheckBox*>();
    // An assertion, since front() on an empty list would be undefined. One check box in all also
    // means that none is there for the Dock.
    ASSERT_EQ(switches.size(), 1);
    EXPECT_EQ(switches.front(), pane.loginSwitch());
    // Each exact match adds 1, so the final count of 1 rules out a missing footnote as well as a
    // doubled one.
    int footnotes = 0;
    for (const auto* label : pane.findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains("Dock")) << label->text().toStdString();
        footnotes += label->text()
            == QStringLiteral("Tallyvane lives only in the panel. Open this window from any dropdown\u2019s "
                              "\u201cOpen \u2026\u201d link or by opening Tallyvane again.");
    }
    EXPECT_EQ(footnotes, 1);
    EXPECT_EQ(defaults->boolean("app.showInDock"), true);
    // The message line stays hidden as long as no login change has been tried.
    EXPECT_TRUE(pane.message()->isHidden());
}

// Both directions are clicked, and after each click the model and the switch are compared
// separately: a switch that flipped while the model stayed behind would be caught.
TEST_F(Panes, TheLoginSwitchFollowsTheAutostartEntry)
{
    GeneralPane pane(*held);
    pane.loginSwitch()->click();
    EXPECT_TRUE(model->state().loginAtLaunch);
    EXPECT_TRUE(pane.loginSwitch()->isChecked());
    pane.loginSwitch()->click();
    EXPECT_FALSE(model->state().loginAtLaunch);
    EXPECT_FALSE(pane.loginSwitch()->isChecked());
}

// One visibility switch serves four meters, and the chosen segment decides where it writes. The
// steps build on each other: the system item, then the models item, then an id that has no
// segment. Segment 0 is weather, 2 is models and 3 is system.
TEST_F(Panes, ThePanelSwitchActsOnTheChosenMeterOnly)
{
    makeMonitor();
    held = std::make_unique<SettingsContext>(context());
    preferences->setVisible(true);
    MenuBarPane pane(*held);
    EXPECT_TRUE(pane.meterPicker()->button(0)->isChecked());

    // The system item: its preference alone, the settings record is not assigned.
    int settingsAssigned = 0;
    // Choosing a meter changes the model too, so only notifications for the settings field are
    // counted; a comparison yields 0 or 1, which is added up.
    QObject::connect(model.get(), &AppModel::changed,
        [&settingsAssigned](AppModelField field) { settingsAssigned += field == AppModelField::settings; });
    pane.meterPicker()->button(3)->click();
    // The choice itself is kept in the model and not only in the widget, which is why the next
    // click on the switch knows its target.
    EXPECT_EQ(model->state().menuBarMeter, "system");
    EXPECT_TRUE(pane.meterSettings());
    // The preference was set to visible at the start, so the switch must be on here; otherwise the
    // click below would turn the item on instead of off.
    ASSERT_TRUE(pane.visibleSwitch()->isChecked());
    pane.visibleSwitch()->click();
    EXPECT_FALSE(preferences->visible());
    EXPECT_EQ(defaults->boolean("system.menu.visible"), false);
    // Still zero after choosing and hiding the system item: its visibility lives under its own
    // defaults key, outside the settings record.
    EXPECT_EQ(settingsAssigned, 0);

    // The models item: only models.visible; collection goes on.
    pane.meterPicker()->button(2)->click();
    // The record still has its default values here, because the system step did not assign it. A
    // default AppSettings with one field changed is therefore the full expectation.
    pane.visibleSwitch()->click();
    AppSettings want;
    want.models.visible = false;
    EXPECT_EQ(model->state().settings, want);

    // A meter outside the four selects no segment and acts on the weather item.
    model->setMenuBarMeter("display");
    for (int index = 0; index < 4; ++index)
        EXPECT_FALSE(pane.meterPicker()->button(index)->isChecked()) << index;
    // With no segment checked the switch falls back to weather. It hides the item and leaves
    // collection running, just as for the models meter.
    pane.visibleSwitch()->click();
    EXPECT_FALSE(model->state().settings.weather.visible);
    EXPECT_TRUE(model->state().settings.weather.collect);
}

// The first and last columns of `image` holding ink (a pixel far from `ground`) between the rows
// `top` and `bottom`; { -1, -1 } when there is none.
std::pair<int, int> inkColumns(const QImage& image, int top, int bottom, const QColor& ground)
{
    // Columns are scanned from left to right: the first hit fixes `first`, every hit moves the
    // second value along. Ink in columns 12, 13 and 40 gives { 12, 40 }, so gaps between letters
    // or buttons do not matter.
    std::pair<int, int> columns { -1, -1 };
    for (int x = 0; x < image.width(); ++x)
        for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); ++y)
            if (channelDistance(image.pixelColor(x, y), ground) > 60) {
                // One inked pixel is enough for a column, so the rest of its rows are skipped. A
                // distance of 60 or less counts as ground, which keeps faint edge shades from
                // widening the result.
                columns = { columns.first < 0 ? x : columns.first, x };
                break;
            }
    return columns;
}

// The meter row and the footnote under it stand centred across the pane, whatever its width and
// appearance; the chosen meter's own settings below keep the whole width.
TEST_F(Panes, ThePanelPaneCentresItsMeterRowAndFootnote)
{
    // The palette belongs to the application, so the former one is kept for deriving the dark
    // variant and for restoring it at the end.
    const QPalette former = QApplication::palette();
    for (const bool dark : { false, true })
        for (const int width : { 720, 1150 }) {
            SCOPED_TRACE(std::string(dark ? "dark " : "light ") + std::to_string(width));
            QApplication::setPalette(dark ? darkened(former) : former);
            MenuBarPane pane(*held);
            pane.resize(width, 240);
            pane.show();
            QApplication::processEvents();
            // The picture has two pixels per point: a pane 720 points wide gives 1440 columns, and
            // its middle column is 720, the pane's own width. That is why the ink's middle is
            // compared with `width` itself.
            const QImage image = DrawnText::drawnAtTwice(pane);
            keepPixelShot(image, QStringLiteral("panel-pane-%1-%2").arg(dark ? "dark" : "light").arg(width));
            const QColor ground = pane.palette().color(QPalette::Window);

            // The row's rectangle is the union of the switch and the segments. The segments are
            // mapped into the pane's coordinates first, since a segment's own position is relative
            // to its parent, which need not be the pane.
            QRect row = pane.visibleSwitch()->geometry();
            for (auto* segment : pane.meterPicker()->buttons())
                row |= QRect(segment->mapTo(&pane, QPoint(0, 0)), segment->size());
            const QLabel* footnote = nullptr;
            for (const auto* label : pane.findChildren<QLabel*>())
                if (label->text().startsWith(QStringLiteral("Hiding an item keeps")))
                    footnote = label;
            ASSERT_TRUE(footnote);
            const QRect note(footnote->mapTo(&pane, QPoint(0, 0)), footnote->size());
            for (const auto& [name, band] : { std::pair { "meter row", row }, std::pair { "footnote", note } }) {
                // The bands are in points and the picture is at double size, so the rows are
                // doubled.
                const auto [left, right] = inkColumns(image, band.top() * 2, band.bottom() * 2, ground);
                // -1 means that the band held no ink at all; the checks on its position would then
                // have nothing to measure.
                ASSERT_GE(left, 0) << name;
                // 40 columns are 20 points. For the middle, ink from 500 to 936 in a 720-point
                // pane gives 718, which is within the allowed 10 columns, or 5 points.
                EXPECT_GT(left, 40) << name << " starts at the leading edge";
                // The ink's middle at the pane's middle: the widgets are centred, and the ink
                // leaves out a few points of the switch's padding.
                EXPECT_NEAR((left + right) / 2.0, width, 10.0) << name << ": ink " << left / 2 << "–" << right / 2;
            }
        }
    QApplication::setPalette(former);
}

// ---- The accounts pane's content

AccountsContent accounts(const AppModelState& state, bool geminiEnabled = false)
{
    // Each provider counts as enabled except Gemini, which follows the argument. The fields left
    // out keep their defaults, so a test about a running sign-in calls make() itself.
    return AccountsContent::make({ .state = state,
        .providerEnabled = [geminiEnabled](const std::string& kind) { return kind != "gemini" || geminiEnabled; } });
}

// With an empty state and Gemini not enabled there are still three cards in a fixed order.
// Gemini's is there but cannot be used: its button is disabled and it points to the models
// settings, while Codex can be checked at once.
TEST_F(Panes, AFreshInstallationListsCodexClaudeAndGeminiOff)
{
    const AccountsContent content = accounts(AppModelState {});
    ASSERT_EQ(content.cards.size(), 3u);
    EXPECT_EQ(content.cards[0].header, "Codex");
    EXPECT_EQ(content.cards[1].header, "Claude");
    EXPECT_EQ(content.cards[2].header, "Gemini \u00b7 Experimental");
    const AccountCard& gemini = content.cards[2];
    EXPECT_TRUE(gemini.caveat);
    EXPECT_EQ(gemini.primaryTitle, "Connect Gemini");
    EXPECT_FALSE(gemini.primaryEnabled);
    EXPECT_TRUE(gemini.openModelsSettings);
    EXPECT_FALSE(gemini.disconnect);
    EXPECT_EQ(content.cards[0].primaryTitle, "Check now");
    EXPECT_TRUE(content.cards[0].primaryEnabled);
    EXPECT_FALSE(content.cards[0].openModelsSettings);
    EXPECT_EQ(content.cards[1].sessionButtons, AccountCard::Buttons::signIn);
    EXPECT_TRUE(content.others.empty());
}

// Gemini is passed as enabled, so its disabled button can only come from collection being off.
TEST_F(Panes, CollectionOffDisablesEveryConnectionAndOffersTheModelsSettings)
{
    AppModelState state;
    state.settings.models.collect = false;
    // An account that was found but not connected appears under `others` and gets no card, hence
    // the three cards and the one further entry. Its label is shown with capitals: "work laptop"
    // becomes "Work Laptop".
    state.claudeAccountsFound
        = { ClaudeAccount { .id = "ab12cd34", .folder = "/x", .label = "work laptop", .email = std::nullopt } };
    const AccountsContent content = accounts(state, true);
    for (const AccountCard& card : content.cards) {
        EXPECT_FALSE(card.primaryEnabled) << card.kind;
        EXPECT_TRUE(card.openModelsSettings) << card.kind;
    }
    EXPECT_FALSE(content.cards[1].sessionSignInEnabled);
    ASSERT_EQ(content.others.size(), 1u);
    EXPECT_EQ(content.others[0].title, "Work Laptop");
    EXPECT_FALSE(content.others[0].email.has_value());
    EXPECT_FALSE(content.others[0].connectEnabled);
}

// A connected account needs two things: its entry in ModelKind, and its id with the "claude."
// prefix among the connected ones. The order is then Codex, Claude, the account, Gemini, so the
// account is card 2 and Gemini moves to 3.
TEST_F(Panes, AConnectedFurtherAccountHasItsSectionBeforeGemini)
{
    ModelKind::setClaudeAccounts({ { .id = "ab12cd34", .label = "work laptop", .email = std::nullopt } });
    AppModelState state;
    state.claudeAccountsFound
        = { ClaudeAccount { .id = "ab12cd34", .folder = "/x", .label = "work laptop", .email = std::nullopt } };
    state.connected = { "claude.ab12cd34", "gemini" };
    state.claudeAccountsNeedingSignIn = { "claude.ab12cd34" };
    // A reading can exist without an observed time. The Codex card must then show no last reading
    // at all.
    state.modelReadings["codex"] = ModelReading {}; // no observed time
    const AccountsContent content = accounts(state, true);
    ASSERT_EQ(content.cards.size(), 4u);
    const AccountCard& account = content.cards[2];
    EXPECT_EQ(account.header, "Claude \u00b7 Work Laptop");
    ASSERT_FALSE(account.values.empty());
    EXPECT_EQ(account.values[0].first, "Account");
    EXPECT_EQ(account.values[0].second, "Claude subscription");
    EXPECT_EQ(account.sessionButtons, AccountCard::Buttons::signIn);
    EXPECT_TRUE(account.disconnect);
    // Gemini is connected and enabled here, so its button changes from "Connect Gemini" to
    // "Reconnect". Cards 0 and 1 offer no disconnecting, as neither is in the connected list.
    EXPECT_EQ(content.cards[3].primaryTitle, "Reconnect");
    EXPECT_TRUE(content.cards[3].disconnect);
    EXPECT_FALSE(content.cards[0].disconnect);
    EXPECT_FALSE(content.cards[1].disconnect);
    EXPECT_FALSE(content.cards[0].lastReading.has_value());
    EXPECT_TRUE(content.others.empty()); // connected: no longer among the others
}

// "Busy" means different things depending on the connection: for Gemini it is a sign-in that can
// be cancelled only while it is not connected yet.
TEST_F(Panes, WhileSigningInTheCardsShowProgressAndTheOpenAndCancelButtons)
{
    AppModelState state;
    state.modelBusy = { "claude", "gemini" };
    // Claude is busy, has no session of its own, and its login address is known. Together these
    // give the buttons for opening the page and cancelling, and the card's main button loses its
    // title.
    AccountsContent content = AccountsContent::make({ .state = state,
        .providerEnabled = [](const std::string&) { return true; },
        .ownSession = false,
        .claudeLoginURLKnown = true });
    EXPECT_TRUE(content.cards[1].busy);
    EXPECT_TRUE(content.cards[1].primaryTitle.empty());
    EXPECT_EQ(content.cards[1].sessionButtons, AccountCard::Buttons::openAndCancel);
    EXPECT_TRUE(content.cards[2].cancelSignIn); // Gemini, not yet connected
    // Gemini is still in the busy list. Being connected alone takes the cancel button away and
    // brings Disconnect.
    state.connected = { "gemini" };
    content = accounts(state, true);
    EXPECT_FALSE(content.cards[2].cancelSignIn);
    EXPECT_TRUE(content.cards[2].disconnect);
}

// The Gemini caveat is orange text that reads on the pane (4.5:1) in both appearances.
TEST_F(Panes, TheGeminiCaveatReadsInEitherAppearance)
{
    const QPalette former = QApplication::palette();
    // The text is passed with its length, so the conversion does not depend on a terminating zero.
    const QString caveatText
        = QString::fromUtf8(ModelKind::geminiCaveat.data(), qsizetype(ModelKind::geminiCaveat.size()));
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? darkened(former) : former);
        AccountsPane pane(*held);
        pane.resize(640, 1200);
        pane.show();
        // Lets the pending layout and palette events run before the drawn text is measured.
        QApplication::processEvents();
        const QLabel* caveat = nullptr;
        for (const auto* label : pane.findChildren<QLabel*>())
            if (label->text() == caveatText)
                caveat = label;
        ASSERT_TRUE(caveat);
        EXPECT_GE(inkContrastInWindow(*caveat), 4.5);
    }
    QApplication::setPalette(former);
}

// The last reading's time as one text: the date with its month abbreviated and the time to the
// minute, in the user's locale.
TEST_F(Panes, TheLastReadingShowsAnAbbreviatedDateAndAShortTime)
{
    // A default-constructed QLocale is a copy of the current default, which makes it the value to
    // restore at the end.
    const QLocale former;
    // The time is built and shown in local time, so the expected texts hold in any time zone. The
    // 47 seconds must vanish: 21:23:47 reads 21:23, or 9:23 PM in the American form.
    const QDateTime observed(QDate(2026, 12, 16), QTime(21, 23, 47));
    model->publishReading("codex", ModelReading {
        .windows = {}, .observed = dateFromUnixSeconds(double(observed.toSecsSinceEpoch())), .readAt = {} });
    const std::pair<QLocale, const char*> cases[] {
        { QLocale(QLocale::English, QLocale::UnitedKingdom), "16 Dec 2026, 21:23" },
        { QLocale(QLocale::English, QLocale::UnitedStates), "Dec 16, 2026, 9:23 PM" },
    };
    for (const auto& [locale, expected] : cases) {
        SCOPED_TRACE(locale.name().toStdString());
        // Set before the pane is built, so that its texts are made under this locale.
        QLocale::setDefault(locale);
        AccountsPane pane(*held);
        // The value has no fixed text to search for, so it is reached through its label: the buddy
        // of "Last reading" in the Codex card.
        const QLabel* shown = nullptr;
        for (const auto* card : pane.findChildren<QGroupBox*>())
            if (card->title() == QStringLiteral("Codex"))
                for (const auto* label : card->findChildren<QLabel*>())
                    if (label->text() == QStringLiteral("Last reading"))
                        shown = qobject_cast<const QLabel*>(label->buddy());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text().toStdString(), expected);
    }
    QLocale::setDefault(former);
}

// Where a screen reader meets `widget` among the children of `parent`'s accessible element.
int readingPlace(QWidget& parent, QWidget& widget)
{
    // The index is -1 for a widget that is not a direct child. Comparing with the label's index
    // plus 1 therefore also fails when neither is found, as -1 is not 0.
    return QAccessible::queryAccessibleInterface(&parent)->indexOfChild(QAccessible::queryAccessibleInterface(&widget));
}

// Each labelled row of a provider card is read label first, its value next.
TEST_F(Panes, TheCardsRowsAreReadLabelThenValue)
{
    // Published first, so that the Codex card has a "Last reading" row to check.
    model->publishReading(
        "codex", ModelReading { .windows = {}, .observed = dateFromUnixSeconds(1.8e9), .readAt = {} });
    AccountsPane pane(*held);
    pane.resize(640, 1200);
    pane.show();
    QApplication::processEvents();
    // Collects the labels that were really visited; without it the loops would pass on a pane that
    // had no labelled rows.
    QStringList read;
    // Only direct children are taken, because readingPlace() looks one level deep in the
    // accessible tree.
    for (auto* card : pane.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        for (auto* label : card->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (QWidget* value = label->buddy()) {
                SCOPED_TRACE((card->title() + " / " + label->text()).toStdString());
                read << label->text();
                EXPECT_EQ(readingPlace(*card, *value), readingPlace(*card, *label) + 1);
            }
    for (const char* label : { "Source", "Last reading", "Tallyvane sign-in", "Connection" })
        EXPECT_TRUE(read.contains(QLatin1String(label))) << label;
}

TEST_F(Panes, LabelsFromOutsideAreShownAsPlainText)
{
    // A further Claude Code folder whose profile name and e-mail look like markup.
    const auto home = root() / "home";
    std::filesystem::create_directories(home / ".config/claude-multiprofile");
    std::filesystem::create_directories(home / "work-claude");
    std::ofstream(home / ".config/claude-multiprofile/profiles.json")
        << R"({"profiles":[{"name":"<b>work</b> <a href='x'>laptop</a>","code":{"configDir":"~/work-claude"}}]})";
    std::ofstream(home / "work-claude/.claude.json") << R"({"oauthAccount":{"emailAddress":"<i>me</i>@example.org"}})";
    // Reads the two files written above. The profile's "~" stands for the test's temporary home,
    // so a real user's folders play no part.
    model->discoverClaudeAccounts();
    ASSERT_EQ(model->state().claudeAccountsFound.size(), 1u);

    AccountsPane pane(*held);
    int labelShown = 0;
    int emailShown = 0;
    for (auto* label : pane.findChildren<QLabel*>()) {
        // The name's words were given capitals, the tag's letter included, so "laptop</a>" is
        // found as "Laptop</A>".
        if (label->text().contains(QStringLiteral("Laptop</A>"))) {
            // A QLabel guesses its format by default and would render such a text as markup. The
            // plain format has to be set explicitly for the tags to appear as typed.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            ++labelShown;
        }
        if (label->text() == QStringLiteral("<i>me</i>@example.org")) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            ++emailShown;
        }
    }
    // Exactly one each: zero would mean that the format checks in the loop never ran.
    EXPECT_EQ(labelShown, 1);
    EXPECT_EQ(emailShown, 1);

    // The account's row is read as drawn: its name, its e-mail, then its Connect button.
    QGroupBox* others = nullptr;
    for (auto* box : pane.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        if (box->title() == QStringLiteral("Other Claude accounts on this computer"))
            others = box;
    ASSERT_TRUE(others);
    QWidget* name = nullptr;
    QWidget* email = nullptr;
    for (auto* label : others->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->text().contains(QStringLiteral("Laptop</A>")))
            name = label;
        if (label->text() == QStringLiteral("<i>me</i>@example.org"))
            email = label;
    }
    auto* button = others->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    // The places below are taken from these three widgets, so all of them have to be found first.
    ASSERT_TRUE(name && email && button);
    EXPECT_EQ(readingPlace(*others, *email), readingPlace(*others, *name) + 1);
    EXPECT_EQ(readingPlace(*others, *button), readingPlace(*others, *email) + 1);
}

} // namespace
} // namespace tallyvane
