/*
 * Drives the setup assistant's steps, flow and window as real widgets and checks what they store,
 * say and draw. The rules for step names, buttons, reading texts and badge states are checked
 * first, without a widget; nearly everything after them runs in one fixture that hands its model,
 * preferences and defaults to the widgets under test. The tests of legibility share a path: set
 * the application's palette, build or repaint a widget, grab it into an image, find the ink in
 * that image and compare it with the colour expected. That palette belongs to the whole process,
 * so those tests remember the former one and put it back at their end. Installed tools, the
 * browser and the place search are replaced by lambdas, a shell script and a loopback server,
 * which lets each test choose the outcome.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <signal.h>
#include <sys/stat.h>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "MeterCore/tests/support/StoredFileCases.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/ReadableAccent.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/Settings/Setup/FinishStep.h"
#include "Tallyvane/Settings/Setup/KeysStep.h"
#include "Tallyvane/Settings/Setup/ModelsStep.h"
#include "Tallyvane/Settings/Setup/ModelsStepStates.h"
#include "Tallyvane/Settings/Setup/SetupAssistant.h"
#include "Tallyvane/Settings/Setup/SetupParts.h"
#include "Tallyvane/Settings/Setup/WeatherStep.h"
#include "Tallyvane/Settings/Setup/WelcomeStep.h"
#include "Tallyvane/Settings/tests/SettingsHarness.h"
#include "Tallyvane/TestSupport/AccessibleTree.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "Tallyvane/TestSupport/DrawnText.h"
#include "Tallyvane/TestSupport/PixelShots.h"
#include "Tallyvane/TestSupport/ScrollBarInk.h"
#include "Tallyvane/Weather/LocationSearchService.h"
#include "WeatherCore/PlaceGeocoder.h"

namespace tallyvane {
namespace {

// The raw value of a step is its place in the walk, and the preview names, the lookup from a
// number and the indicator's count all lean on it. Reordering the enumerators therefore breaks
// this test first.
TEST(SetupSteps, TitlesPreviewNamesAndButtons)
{
    // Indexed by the step's raw value in the loop below, so the names must stand in the order of
    // the enumerators, from 0 for the welcome to 4 for the last step.
    const std::array<const char*, 5> names { "setup-0-welcome", "setup-1-ai-tools", "setup-2-weather",
        "setup-3-extra-forecasts", "setup-4-menu-bar" };
    for (const SetupStep step : kSetupSteps)
        EXPECT_EQ(SetupSteps::previewName(step), names[std::size_t(step)]);
    // -1 and 5 lie just outside the range 0 to 4: an unknown number gives no step rather than the
    // nearest one.
    EXPECT_EQ(SetupSteps::fromRawValue(-1), std::nullopt);
    EXPECT_EQ(SetupSteps::fromRawValue(5), std::nullopt);
    EXPECT_EQ(SetupSteps::fromRawValue(3), SetupStep::keys);

    using Buttons = SetupSteps::Buttons;
    // The two flags are Back shown and Skip shown, then the primary button's title. The last step
    // has true, false: one can go back from it, but there is nothing left to skip to.
    EXPECT_EQ(SetupSteps::buttons(SetupStep::welcome), (Buttons { false, false, "Get Started" }));
    EXPECT_EQ(SetupSteps::buttons(SetupStep::models), (Buttons { true, true, "Continue" }));
    EXPECT_EQ(SetupSteps::buttons(SetupStep::keys), (Buttons { true, true, "Continue" }));
    EXPECT_EQ(SetupSteps::buttons(SetupStep::finish), (Buttons { true, false, "Done" }));
}

// One row of the table below: the used percentage of each window in a reading, in the order of the
// windows, and the sentence the card should show for them.
struct ReadingCase {
    std::vector<double> used;
    const char* text;
};

TEST(ModelsStepStates, ReadingTextRoundsTheFirstWindowHalvesAwayFromZero)
{
    // 41.6 becomes 42 and the 90 of the second window has no say. 12.5 becomes 13, where rounding
    // halves to even would give 12. A plain 0 is a real reading and is shown as such, while a
    // reading without windows and one whose first value is not a number both fall back to the bare
    // "Connected".
    const ReadingCase cases[] = {
        { {}, "Connected" },
        { { 41.6, 90 }, "Connected \u00b7 42% used" },
        { { 12.5 }, "Connected \u00b7 13% used" },
        { { 0 }, "Connected \u00b7 0% used" },
        { { std::nan("") }, "Connected" },
    };
    for (const auto& [used, text] : cases) {
        // Only the used share varies between the cases; the window's title is the same each time
        // and appears in none of the sentences expected.
        ModelReading reading;
        for (const double each : used)
            reading.windows.push_back({ .title = "5h", .used = each, .reset = {}, .resetText = {} });
        EXPECT_EQ(ModelsStepStates::readingText(reading), text);
    }
}

// One state is built up line by line, so the order of the checks matters: nothing connected, then
// connected without a reading, then with one. A reading counts by being present in the map, so an
// empty one is enough to turn a badge to done.
TEST(ModelsStepStates, BadgesFollowConnectionReadingAndSignIn)
{
    using State = SetupCard::State;
    AppModelState state;
    EXPECT_EQ(ModelsStepStates::claudeState(state, true, false), State::todo());
    state.connected = { "claude" };
    // Same state, different last flag: the badge keeps waiting either way, but the sentence
    // changes between a reading that comes with the next reply and one that is being fetched now.
    EXPECT_EQ(ModelsStepStates::claudeState(state, true, false),
        State::waiting("Connected. The reading appears after Claude Code's next reply."));
    EXPECT_EQ(ModelsStepStates::claudeState(state, true, true),
        State::waiting("Connected. Fetching your first reading\u2026"));
    state.modelReadings["claude"] = ModelReading {};
    EXPECT_EQ(ModelsStepStates::claudeState(state, true, true), State::done("Connected"));

    EXPECT_EQ(ModelsStepStates::codexState(state, false), State::todo());
    EXPECT_EQ(
        ModelsStepStates::codexState(state, true), State::waiting("Signed in. Fetching your first reading\u2026"));
    state.modelReadings["codex"] = ModelReading {};
    // A stored reading does not make up for a missing sign-in: with the reading in place and the
    // flag false, the card still shows its to-do state. The next line changes the flag alone and
    // gets done.
    EXPECT_EQ(ModelsStepStates::codexState(state, false), State::todo());
    EXPECT_EQ(ModelsStepStates::codexState(state, true), State::done("Connected"));
}

// The pixel farthest from the window: where antialiasing leaves the text's own colour.
QColor farthestInk(const QImage& image, const QColor& window)
{
    // Starting at -1 lets the first pixel replace the window's colour even when it is the same
    // colour. For an image without pixels the loops don't run and the window's colour comes back,
    // which callers then see as no contrast at all.
    QColor best = window;
    int farthest = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are added up, so black against white is 765 apart.
            // Only a strictly greater distance replaces the best pixel: among equals the first in
            // reading order stays.
            const int distance = std::abs(c.red() - window.red()) + std::abs(c.green() - window.green())
                + std::abs(c.blue() - window.blue());
            if (distance > farthest) {
                farthest = distance;
                best = c;
            }
        }
    return best;
}

// Small text never covers a whole pixel: its ink lies between the window and the text's colour.
// How far along that line `seen` lies (1: the colour itself); none when it lies off the line.
std::optional<double> shareOfInk(const QColor& seen, const QColor& window, const QColor& colour)
{
    // Signed differences, so the same arithmetic serves dark ink on a light window and light ink
    // on a dark one. The colour has to differ from the window in at least one channel, as the
    // largest difference becomes the divisor below.
    const int r = colour.red() - window.red(), g = colour.green() - window.green(), b = colour.blue() - window.blue();
    // The channel with the widest span gives the share, because rounding by one step weighs least
    // there. Over a white window with the colour (55, 155, 205) the spans are -200, -100 and -50,
    // so red is used.
    const int widest = std::abs(r) >= std::abs(g) && std::abs(r) >= std::abs(b) ? 0
        : std::abs(g) >= std::abs(b)                                            ? 1
                                                                                : 2;
    // In that example a pixel seen as (155, 205, 230) has -100 / -200, a share of 0.5.
    const double share = widest == 0 ? double(seen.red() - window.red()) / r
        : widest == 1                ? double(seen.green() - window.green()) / g
                                     : double(seen.blue() - window.blue()) / b;
    // The share is carried back to all three channels and must land within 12 of the pixel seen.
    // For 0.5 that gives 155, 205 and 230, an exact fit; ink of another hue misses in at least one
    // channel and yields nothing.
    if (std::abs(window.red() + share * r - seen.red()) >= 12
        || std::abs(window.green() + share * g - seen.green()) >= 12
        || std::abs(window.blue() + share * b - seen.blue()) >= 12)
        return std::nullopt;
    // Not clamped to 0 and 1: ink that runs on past the colour gives more than 1, which the search
    // rows' test uses to tell the full text colour from the secondary one.
    return share;
}

// The fixture of the widget tests. Views are built on the harness's model and defaults by
// reference, so they have to be destroyed before those go; the vector at the end holds them and is
// emptied when the harness drops its views.
class Setup : public SettingsHarness {
protected:
    void dropViews() override { owned.clear(); }
    // There is no weather store behind these services, so the weather and keys steps made from
    // them have only the model to work with. The factory for the AI-tools step is the one part a
    // test chooses.
    SetupFlow::Services services(std::function<QWidget*(QWidget*)> modelsStep = {})
    {
        return {
            .model = *model, .weather = nullptr, .systemMenu = preferences.get(), .modelsStep = std::move(modelsStep)
        };
    }
    // The AI-tools step over a computer without either tool.
    std::function<QWidget*(QWidget*)> noTools()
    {
        // The lambda captures the fixture and reaches for the model when the flow makes its step,
        // so a flow built with it must not outlive the test.
        return [this](QWidget* parent) -> QWidget* {
            return new ModelsStep(*model,
                { .locate = [](InstalledTools::Tool) { return std::optional<std::filesystem::path>(); },
                    .codexSignedIn = [] { return false; },
                    .statusLineInstalled = [] { return false; } },
                parent);
        };
    }
    // The AI-tools step where Claude Code is installed and Codex is not.
    std::function<QWidget*(QWidget*)> claudeOnly()
    {
        return [this](QWidget* parent) -> QWidget* {
            return new ModelsStep(*model,
                { .locate =
                        [](InstalledTools::Tool tool) {
                            // Writing out the optional's type on one branch is what lets the other
                            // be nullopt: the two branches of a conditional need a common type.
                            return tool == InstalledTools::Tool::claude
                                ? std::optional<std::filesystem::path>("/usr/local/bin/claude")
                                : std::nullopt;
                        },
                    .codexSignedIn = [] { return false; },
                    .statusLineInstalled = [] { return false; } },
                parent);
        };
    }
    // A flow at `step`, shown and laid out, kept until the test ends.
    SetupFlow* shownFlow(std::function<QWidget*(QWidget*)> modelsStep, SetupStep step)
    {
        // The finishing callback does nothing here; tests that count how often it runs build their
        // flow themselves.
        auto* flow = new SetupFlow(
            services(std::move(modelsStep)), [] {}, step);
        owned.emplace_back(flow);
        // The qualified name calls QWidget's own show, whatever the flow declares under that name.
        flow->QWidget::show();
        // Lets the pending show and layout events run, so that callers can measure geometry and
        // grab pixels straight away. The pointer returned stays valid only until the vector is
        // cleared.
        QApplication::processEvents();
        return flow;
    }
    // Sole owner of the widgets in it: what goes in must have no parent that would delete it too.
    std::vector<std::unique_ptr<QWidget>> owned;
};

// Each condition is tried alone. The place closes the door while the flag is still unusable, and
// at the end the flag does so for fresh settings without a place, so neither check can hide a
// failure of the other.
TEST_F(Setup, ItOpensOnlyWhileNeverCompletedAndWithoutAPlace)
{
    AppSettings settings;
    EXPECT_TRUE(SetupAssistant::shouldShow(*defaults, settings));
    defaults->set(SetupAssistant::kCompletedKey, { std::string("true") }); // not a Boolean: not completed
    EXPECT_TRUE(SetupAssistant::shouldShow(*defaults, settings));
    settings.place = Place { .name = "Lyon", .latitude = 45.76, .longitude = 4.84 };
    EXPECT_FALSE(SetupAssistant::shouldShow(*defaults, settings));
    defaults->set(SetupAssistant::kCompletedKey, { true });
    EXPECT_FALSE(SetupAssistant::shouldShow(*defaults, AppSettings {}));
}

// Walks the flow by clicking its buttons, once back and then to the end, and looks at the buttons
// after the moves that change them. The flow isn't shown, hence isHidden, which asks whether a
// widget was hidden explicitly, rather than isVisible, which would be false for all of them.
TEST_F(Setup, TheButtonsWalkTheStepsAndTheIndicatorFollows)
{
    int done = 0;
    auto* flow = new SetupFlow(services(noTools()), [&done] { ++done; });
    owned.emplace_back(flow);
    EXPECT_EQ(flow->step(), SetupStep::welcome);
    EXPECT_TRUE(flow->indicator()->isHidden());
    EXPECT_TRUE(flow->backButton()->isHidden());
    EXPECT_TRUE(flow->skipButton()->isHidden());
    EXPECT_EQ(flow->primaryButton()->text(), "Get Started");
    EXPECT_TRUE(qobject_cast<WelcomeStep*>(flow->stepView()));

    flow->primaryButton()->click();
    EXPECT_EQ(flow->step(), SetupStep::models);
    EXPECT_FALSE(flow->indicator()->isHidden());
    flow->backButton()->click();
    EXPECT_EQ(flow->step(), SetupStep::welcome);
    EXPECT_TRUE(flow->indicator()->isHidden());

    flow->primaryButton()->click();
    // Skip moves on by one step just as Continue does. The view's real class is checked as well as
    // the step's number, so a flow that counted on but kept the old page would fail.
    flow->skipButton()->click();
    EXPECT_TRUE(qobject_cast<WeatherStep*>(flow->stepView()));
    flow->primaryButton()->click();
    EXPECT_EQ(flow->step(), SetupStep::keys);
    // The welcome has no segment, so the count starts at the AI tools: the keys step has raw value
    // 3, lights three of the four segments and is named step 3 of 4.
    EXPECT_EQ(flow->litSegments(), (std::vector<bool> { true, true, true, false }));
    EXPECT_EQ(flow->indicatorLabel(), "Step 3 of 4: Extra forecasts");
    flow->skipButton()->click();
    EXPECT_EQ(flow->step(), SetupStep::finish);
    EXPECT_TRUE(flow->skipButton()->isHidden());
    EXPECT_EQ(flow->primaryButton()->text(), "Done");
    // Arriving at the last step isn't finishing. The callback runs only with the click on Done,
    // and the flow itself stays where it is: closing the window is left to whoever passed the
    // callback.
    EXPECT_EQ(done, 0);
    flow->primaryButton()->click();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(flow->step(), SetupStep::finish);
}

// A screen reader meets the step indicator once, as "Step n of 4: title", never its segments and
// their titles one by one; the welcome's application icon is decoration and not offered at all.
TEST_F(Setup, TheIndicatorIsOneElementAndTheWelcomeIconIsNotOffered)
{
    // The titles of the four counted steps, in order. They are given to the check as texts that a
    // screen reader must not meet on their own.
    const QStringList titles { "AI tools", "Weather", "Extra forecasts", "Panel" };
    SetupFlow* flow = shownFlow(noTools(), SetupStep::keys);
    EXPECT_EQ(AccessibleTree::faults(*flow, { "Step 3 of 4: Extra forecasts", {}, titles }), QStringList())
        << AccessibleTree::dump(*flow->indicator()).toStdString();
    // Held across the step change below, so the later checks ask the same element for its new name
    // and would notice children added by rebuilt segments.
    QAccessibleInterface* indicator = QAccessible::queryAccessibleInterface(flow->indicator());
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->text(QAccessible::Name), "Step 3 of 4: Extra forecasts");
    EXPECT_EQ(indicator->childCount(), 0);

    // Segments made anew at each step stay out of it.
    flow->skipButton()->click();
    EXPECT_EQ(indicator->text(QAccessible::Name), "Step 4 of 4: Panel");
    EXPECT_EQ(indicator->childCount(), 0) << AccessibleTree::dump(*flow->indicator()).toStdString();

    WelcomeStep welcome;
    const auto* icon = welcome.findChild<QLabel*>(QStringLiteral("applicationIcon"));
    ASSERT_NE(icon, nullptr);
    // Comes before the check that the icon is not offered: without a picture there would be
    // nothing to hide, and that check would prove nothing.
    ASSERT_FALSE(icon->pixmap().isNull());
    EXPECT_FALSE(AccessibleTree::offers(welcome, *icon));
    EXPECT_FALSE(AccessibleTree::named(welcome, "Let's set up Tallyvane").empty()) << "the rest stays offered";
}

// The primary button is filled with the accent colour, made readable as a chosen segment's is (the
// highlight's hue); Back and Skip keep the plain style.
TEST_F(Setup, ThePrimaryButtonIsFilledWithTheAccent)
{
    auto* flow = new SetupFlow(
        services(noTools()), [] {}, SetupStep::weather);
    owned.emplace_back(flow);
    // The flow is not shown, so no layout has sized its buttons; each is given its own preferred
    // size before it is grabbed. The pixel 4 in from the left at half height lies inside the frame
    // and before the label, where only the fill is drawn.
    const auto fill = [](QPushButton* button) {
        button->resize(button->sizeHint());
        return button->grab().toImage().pixelColor(4, button->height() / 2);
    };
    // Worked out with the same function a chosen segment uses, from whatever highlight the palette
    // has, so no colour is fixed here.
    const QColor accent = readableAccent(flow->palette(), QPalette::Active).fill;
    EXPECT_EQ(fill(flow->primaryButton()).name(), accent.name());
    // Making the accent readable may change how light it is but not its hue; 2 degrees of the 360
    // allow for rounding on the way through whole channel values.
    EXPECT_NEAR(accent.hslHue(), flow->palette().color(QPalette::Highlight).hslHue(), 2);
    EXPECT_NE(fill(flow->backButton()).name(), accent.name());
    EXPECT_NE(fill(flow->skipButton()).name(), accent.name());
}

// The filled button's label reads on its fill, 4.5:1 at least, in the light look and, after the
// desktop turns dark under an open assistant, in the dark one; measured inside the rounded frame,
// where only the fill and the letters are drawn.
TEST_F(Setup, ThePrimaryButtonsLabelReadsOnItsFill)
{
    const QPalette former = QApplication::palette();
    auto* flow = new SetupFlow(
        services(noTools()), [] {}, SetupStep::weather);
    owned.emplace_back(flow);
    flow->resize(640, 560);
    flow->QWidget::show();
    // One flow goes through both rounds: built in the light look, it has to follow the switch to
    // dark without being made again.
    for (const bool isDark : { false, true }) {
        SCOPED_TRACE(isDark ? "dark" : "light");
        QApplication::setPalette(isDark ? darkened(former) : former);
        QApplication::processEvents();
        QPushButton* primary = flow->primaryButton();
        ASSERT_EQ(primary->text(), QStringLiteral("Continue"));
        // Drawn at twice the size, so that more of the letters' strokes cover whole pixels and
        // show their true colour. The ratio has to be set before rendering, since it is what makes
        // the painter scale up.
        QImage drawn(flow->size() * 2, QImage::Format_ARGB32);
        drawn.setDevicePixelRatio(2);
        // A new QImage holds undefined pixels, so the ground is laid before the flow is drawn over
        // it.
        drawn.fill(flow->palette().color(QPalette::Window));
        flow->render(&drawn);
        keepPixelShot(drawn, QStringLiteral("setup-primary-%1").arg(isDark ? "dark" : "light"));
        // In the flow's own points, less 6 at the sides and 3 at top and bottom, which cuts the
        // rounded frame away.
        const QRect inside = QRect(primary->mapTo(flow, QPoint(0, 0)), primary->size()).adjusted(6, 3, -6, -3);
        // Copying counts in image pixels, so position and size are both doubled. A button at (500,
        // 520) of 90 by 30 leaves 78 by 24 points at (506, 523), which is 156 by 48 pixels at
        // (1012, 1046).
        QImage part = drawn.copy(QRect(inside.topLeft() * 2, inside.size() * 2));
        // From here the crop is measured pixel by pixel, without a scale between points and
        // pixels.
        part.setDevicePixelRatio(1);
        // The fill covers more of the crop than the letters do, so the commonest colour is the
        // fill as drawn, whatever the palette promised.
        const QColor fill = commonestColour(part);
        const double contrast = strongestInkContrast(part, fill);
        // Keeps the measured ratio in the test's report on a pass too, where the message of the
        // check below isn't printed.
        RecordProperty(isDark ? "darkContrast" : "lightContrast", QString::number(contrast, 'f', 2).toStdString());
        EXPECT_GE(contrast, 4.5) << "label on " << fill.name().toStdString() << ": " << contrast << ":1";
    }
    QApplication::setPalette(former);
}

// Skip and Continue stand apart: the bar between them shows the window, not two touching frames.
TEST_F(Setup, SkipAndContinueStandApart)
{
    auto* flow = shownFlow(noTools(), SetupStep::weather);
    const QRect skip = flow->skipButton()->geometry();
    const QRect primary = flow->primaryButton()->geometry();
    // QRect's right() is the last column inside, hence the 1 taken off: with Skip ending at column
    // 459 and the primary button starting at 470, the gap is 10.
    const int gap = primary.left() - skip.right() - 1;
    ASSERT_GE(gap, 6);
    const QImage drawn = flow->grab().toImage();
    keepPixelShot(drawn, QStringLiteral("setup-weather-step"));
    const QColor window = flow->palette().color(QPalette::Window);
    // The middle column of the gap, 459 + 1 + 5 = 465 in that example. The gap of at least 6
    // asserted above keeps it clear of both frames and their soft edges.
    const int x = skip.right() + 1 + gap / 2;
    for (int y = skip.top() + 2; y < skip.bottom() - 2; ++y)
        EXPECT_EQ(drawn.pixelColor(x, y).name(), window.name()) << "at " << x << "," << y;
}

// Return presses the primary button from any field that does not take Return itself, as in a
// dialog; a field that takes it keeps it: in the place search, Return looks the place up at once
// and the step stays, and the typed text is still there after Continue and Back.
TEST_F(Setup, ReturnInAFieldThatDoesNotTakeItPressesThePrimaryButton)
{
    int done = 0;
    auto* flow = new SetupFlow(
        services(noTools()), [&done] { ++done; }, SetupStep::weather);
    owned.emplace_back(flow);
    auto* weather = qobject_cast<WeatherStep*>(flow->stepView());
    ASSERT_TRUE(weather);
    QTest::keyClicks(weather->queryField(), QStringLiteral("Lyon"));
    // The typed text is still waiting for its pause here. Without this, the check after Return
    // could pass because no lookup had been planned at all.
    ASSERT_TRUE(weather->searchPause().isActive());
    QTest::keyClick(weather->queryField(), Qt::Key_Return);
    ASSERT_EQ(flow->step(), SetupStep::weather);
    EXPECT_FALSE(weather->searchPause().isActive()) << "the lookup no longer waits for a pause";
    ASSERT_TRUE(pumpUntil([&] { return !weather->searching(); }));
    EXPECT_EQ(weather->searchMessage(), std::optional<std::string>(LocationSearchService::kOfflineSentence));
    flow->primaryButton()->click();
    ASSERT_EQ(flow->step(), SetupStep::keys);
    flow->backButton()->click();
    // Looked up again, since the flow changed its page twice and the pointer from before may no
    // longer be the view on screen.
    weather = qobject_cast<WeatherStep*>(flow->stepView());
    ASSERT_TRUE(weather);
    EXPECT_EQ(weather->queryField()->text(), QStringLiteral("Lyon"));

    flow->primaryButton()->click();
    ASSERT_EQ(flow->step(), SetupStep::keys);
    flow->skipButton()->click();
    ASSERT_EQ(flow->step(), SetupStep::finish);
    // A child of the step's view, so that a Return it did not take would travel up to the flow and
    // press Done. The view owns it and deletes it.
    auto* notes = new QPlainTextEdit(flow->stepView());
    QTest::keyClick(notes, Qt::Key_Return);
    EXPECT_EQ(done, 0) << "a text field takes its Return";
    // A check box ignores Return, so the key reaches the flow. The keypad's Enter comes with the
    // keypad modifier and still counts as plain, whereas Shift does not.
    auto* toggle = flow->stepView()->findChild<QCheckBox*>();
    ASSERT_TRUE(toggle);
    QTest::keyClick(toggle, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(done, 1);
    QTest::keyClick(toggle, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(done, 1) << "only a plain Return";
}

// Closes the window halfway through, on the weather step, which must count as completing the setup
// just as Done does: the flag is stored and the callback runs, but for the first close only.
TEST_F(Setup, ClosingTheWindowInAnyWayCompletesItOnce)
{
    int finished = 0;
    auto* assistant = new SetupAssistant(services(noTools()), *defaults, [&finished] { ++finished; });
    owned.emplace_back(assistant);
    EXPECT_EQ(assistant->windowTitle(), "Set Up Tallyvane");
    // Equal minimum and maximum make the size fixed, so the user can't resize the window.
    EXPECT_EQ(assistant->minimumSize(), QSize(640, 600));
    EXPECT_EQ(assistant->maximumSize(), QSize(640, 600));
    assistant->present();
    assistant->flow().goForward();
    assistant->flow().goForward(); // left on the weather step without a place
    assistant->close();
    EXPECT_EQ(defaults->boolean(SetupAssistant::kCompletedKey), true);
    EXPECT_EQ(finished, 1);
    // Asked with the model's real settings, which still have no place. Only the stored flag can
    // keep the assistant from opening again.
    EXPECT_FALSE(SetupAssistant::shouldShow(*defaults, model->state().settings));
    assistant->close();
    EXPECT_EQ(finished, 1);
}

// Brought forward from wherever it was, minimised included, and made the active window.
TEST_F(Setup, PresentingShowsTheWindowInFrontAndActive)
{
    auto* assistant = new SetupAssistant(services(noTools()), *defaults, [] {});
    owned.emplace_back(assistant);
    // Minimised first, so that presenting has something to undo; a window that was merely hidden
    // would not show whether the minimised state is cleared.
    assistant->showMinimized();
    QApplication::processEvents();
    assistant->present();
    EXPECT_TRUE(assistant->isVisible());
    EXPECT_FALSE(assistant->isMinimized());
    // The window system grants activation some time after the request, so this waits for it before
    // the active window is compared.
    EXPECT_TRUE(QTest::qWaitForWindowActive(assistant));
    EXPECT_EQ(QApplication::activeWindow(), assistant);
}

// Titled and closable only: no minimise or maximise button on the fixed-size window.
TEST_F(Setup, TheWindowIsTitledAndClosableOnly)
{
    auto* assistant = new SetupAssistant(services(noTools()), *defaults, [] {});
    owned.emplace_back(assistant);
    const Qt::WindowFlags flags = assistant->windowFlags();
    // The type is a field of bits, not a flag of its own, and has to be cut out with the mask
    // before it is compared.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    // The customize hint makes the window take just the decorations named with it in place of the
    // usual set, which is how the other two buttons stay away. testFlags asks that all three bits
    // be set, the next line that neither of its two is.
    EXPECT_TRUE(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << std::hex << int(flags);
}

TEST_F(Setup, DoneOnTheLastStepClosesTheWindow)
{
    int finished = 0;
    auto* assistant = new SetupAssistant(services(noTools()), *defaults, [&finished] { ++finished; });
    owned.emplace_back(assistant);
    assistant->present();
    // Four presses lead from the welcome at 0 to the last step at 4; the fifth, after the loop, is
    // Done.
    for (int step = 0; step < 4; ++step)
        assistant->flow().primary();
    assistant->flow().primary();
    EXPECT_FALSE(assistant->isVisible());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(defaults->boolean(SetupAssistant::kCompletedKey), true);
}

// Previews are whole flows opened at their steps, so Done on the last one can really be pressed.
// It must leave no trace: the flag is expected to be absent, not merely false.
TEST_F(Setup, ThePreviewPagesAreFiveAndFinishNothing)
{
    const auto pages = SetupAssistant::previewPages(services(noTools()));
    ASSERT_EQ(pages.size(), 5u);
    for (const auto& [name, page] : pages) {
        // The pages come without an owner, so each is taken over before anything is asserted about
        // it and is freed even if the test stops early.
        owned.emplace_back(page);
        auto* flow = qobject_cast<SetupFlow*>(page);
        ASSERT_TRUE(flow) << name;
        if (flow->step() == SetupStep::finish)
            flow->primaryButton()->click();
    }
    EXPECT_EQ(pages.front().first, "setup-0-welcome");
    EXPECT_EQ(pages.back().first, "setup-4-menu-bar");
    EXPECT_FALSE(defaults->boolean(SetupAssistant::kCompletedKey).has_value());
}

TEST_F(Setup, TheFinishSwitchesChangeVisibilityOnly)
{
    FinishStep step(*model, preferences.get());
    step.meterSwitch("Weather")->click();
    // Starts from the default settings and changes one field. Comparing the whole value then
    // catches a switch that also touches collection or another meter.
    AppSettings want;
    want.weather.visible = false;
    EXPECT_EQ(model->state().settings, want);

    // Counts only announcements about the settings: the comparison yields 0 or 1, which is added.
    // It is connected after the first switch was flipped, so that change is not in the count.
    int settingsAssigned = 0;
    QObject::connect(model.get(), &AppModel::changed,
        [&settingsAssigned](AppModelField field) { settingsAssigned += field == AppModelField::settings; });
    // Set after the step was made, so the switch must have followed the preferences by itself.
    // Being checked also makes sure that the click below turns it off rather than on.
    preferences->setVisible(true);
    ASSERT_TRUE(step.meterSwitch("System")->isChecked());
    step.meterSwitch("System")->click();
    EXPECT_FALSE(preferences->visible());
    // The System meter's visibility lives in the preferences of the system menu, not in the
    // model's settings, so flipping its switch must not announce a change of those.
    EXPECT_EQ(settingsAssigned, 0);
    EXPECT_TRUE(step.message()->isHidden());
}

// A label as tall as its text at its width: no spare room above or below that would move its text
// away from its neighbour's.
void expectHugsItsText(const QLabel& label)
{
    EXPECT_EQ(label.height(), label.heightForWidth(label.width()))
        << label.text().toStdString() << ", " << label.width() << " wide";
}

// Each finish switch's label is its title over its caption, 1 point apart (the login switch's 2):
// a click on the caption flips the switch, and the switch's name holds both texts.
TEST_F(Setup, TheFinishSwitchLabelsAreTitleOverCaption)
{
    FinishStep step(*model, preferences.get());
    // Wide and tall enough for the whole step, then shown, so that the layout has placed the
    // labels before their gaps are measured.
    step.resize(640, 900);
    step.show();
    struct Case {
        QCheckBox* toggle;
        const char* caption;
        int gap;
    };
    for (const Case& c : { Case { step.meterSwitch("Weather"), "Conditions now and the next hours", 1 },
             Case { step.meterSwitch("Bandwidth"), "Live speeds and the apps using your connection", 1 },
             Case { step.loginSwitch(),
                 "So the meters are always there. You can change this in Settings \u2192 General.", 2 } }) {
        SCOPED_TRACE(c.caption);
        auto* row = qobject_cast<CaptionedSwitch*>(c.toggle->parentWidget());
        ASSERT_TRUE(row);
        // Children are found in the order they were added, so the title comes first and the
        // caption second. The count of two guards that indexing.
        const auto labels = row->texts()->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2);
        QLabel* title = labels[0];
        QLabel* caption = labels[1];
        EXPECT_EQ(caption->text().toStdString(), c.caption);
        // QRect's bottom() is the last row inside, hence the 1 taken off: a title ending at row 19
        // and a caption starting at 21 are 1 point apart.
        EXPECT_EQ(caption->geometry().top() - title->geometry().bottom() - 1, c.gap);
        expectHugsItsText(*title);
        expectHugsItsText(*caption);
        EXPECT_EQ(c.toggle->accessibleName(), title->text() + ", " + caption->text());
        const bool before = c.toggle->isChecked();
        QTest::mouseClick(caption, Qt::LeftButton, {}, caption->rect().center());
        EXPECT_NE(c.toggle->isChecked(), before) << "a click on the caption flips the switch";
    }
    // The click on the Weather caption went all the way to the model, not just to the check box.
    EXPECT_FALSE(model->state().settings.weather.visible);
}

// Claude's card stacks its titles over their captions 2 points apart too, beside a switch or a
// button taller than the two texts.
TEST_F(Setup, TheClaudeCardsTitlesSitOverTheirCaptions)
{
    auto* flow = shownFlow(claudeOnly(), SetupStep::models);
    for (const char* caption : { "Adds a small command to Claude Code's status line that saves the limits it already "
                                 "reports. Your existing status line keeps working. Updates whenever you use Claude "
                                 "Code.",
             "Sign in to Claude for Tallyvane in your browser. It keeps its own separate sign-in." }) {
        SCOPED_TRACE(caption);
        const QLabel* below = nullptr;
        // The caption is recognised by its complete text. A changed wording leaves the pointer
        // null and stops at the assertion instead of measuring some other label.
        for (const auto* label : flow->findChildren<QLabel*>())
            if (label->text().toStdString() == caption)
                below = label;
        ASSERT_TRUE(below);
        // Limited to direct children, so that the two labels found are the caption and the title
        // stacked with it, in that order, and not texts from deeper down.
        const auto labels = below->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(labels.size(), 2);
        EXPECT_EQ(labels[1], below);
        EXPECT_EQ(below->geometry().top() - labels[0]->geometry().bottom() - 1, 2);
        expectHugsItsText(*labels[0]);
        expectHugsItsText(*below);
    }
}

TEST_F(Setup, TheWelcomeListAndTheCardsDrawTheSymbolsTheyName)
{
    // A mark is a label whose object name is the symbol's name. Finding it isn't enough: its
    // pixmap must hold a picture, or a symbol that couldn't be drawn would pass.
    const auto drawn = [](const QWidget& widget, const char* symbol) {
        const auto* mark = widget.findChild<QLabel*>(QString::fromUtf8(symbol));
        return mark && !mark->pixmap().isNull();
    };
    WelcomeStep welcome;
    for (const char* symbol : { "gauge.with.dots.needle.33percent", "location", "key", "menubar.rectangle" })
        EXPECT_TRUE(drawn(welcome, symbol)) << symbol;

    using State = SetupCard::State;
    const struct {
        State state;
        const char* badgeSymbol;
    } cards[] { { State::waiting("Fetching"), "clock" }, { State::done("Connected"), "checkmark.circle.fill" },
        { State::todo(), nullptr } };
    for (const auto& card : cards) {
        const SetupCard view(QStringLiteral("Claude"), QStringLiteral("sparkle"), card.state);
        EXPECT_TRUE(drawn(view, "sparkle"));
        if (card.badgeSymbol) {
            EXPECT_TRUE(drawn(view, card.badgeSymbol)) << card.badgeSymbol;
            EXPECT_EQ(view.badge()->text().toStdString(), card.state.text) << "the symbol is no part of the text";
        } else {
            // A badge symbol would be a fourth label. Without one the count stays at three, which
            // shows that the to-do badge has none under any name.
            EXPECT_EQ(view.findChildren<QLabel*>().size(), 3) << "mark, title and badge alone";
        }
    }
}

// The badges' captions take the green and orange that read on the card (4.5:1 at least) in both
// appearances, drawn at full strength: the system's bright ones are pale on a white card.
TEST_F(Setup, TheBadgesReadOnTheCardInEitherAppearance)
{
    using State = SetupCard::State;
    const QPalette former = QApplication::palette();
    const QPalette dark = darkened(former);
    for (const bool isDark : { false, true }) {
        SCOPED_TRACE(isDark ? "dark" : "light");
        QApplication::setPalette(isDark ? dark : former);
        const auto appearance = isDark ? Appearance::dark : Appearance::light;
        // Made inside the loop, because the readable green and orange resolve to different colours
        // for each appearance.
        const struct {
            State state;
            QColor readable;
        } badges[] { { State::done("Connected"), MeterChartStyle::green().resolve(appearance) },
            { State::waiting("Fetching"), MeterChartStyle::orange().resolve(appearance) } };
        for (const auto& badge : badges) {
            SCOPED_TRACE(badge.state.text);
            SetupCard card(QStringLiteral("Claude"), QStringLiteral("sparkle"), badge.state);
            // The card is never shown, so nothing lays it out until it is sized by hand: a fixed
            // width and the height it asks for.
            card.resize(420, card.sizeHint().height());
            const QImage drawn = card.grab().toImage();
            keepPixelShot(drawn,
                QStringLiteral("setup-card-%1-%2")
                    .arg(isDark ? "dark" : "light")
                    .arg(QString::fromStdString(badge.state.text)));
            const QColor base = card.palette().color(QPalette::Base);
            const QColor ink = farthestInk(drawn.copy(card.badge()->geometry()), base);
            EXPECT_GE(contrastRatio(relativeLuminance(ink), relativeLuminance(base)), 4.5)
                << ink.name().toStdString() << " on " << base.name().toStdString();
            // Contrast alone would accept any dark ink on a white card. This ties the ink to the
            // colour meant: it must lie on the line from the card to that colour, at least 0.3
            // along it as thin strokes seldom fill a pixel, and ink off the line counts as 0.
            EXPECT_GT(shareOfInk(ink, base, badge.readable).value_or(0), 0.3) << ink.name().toStdString();
        }
        // The keys step's orange note, asking for a place first, reads on the window too.
        KeysStep keys(*model, nullptr);
        // Made without a weather store and with no place in the settings, which is the state in
        // which the step shows its note.
        keys.resize(640, 600);
        keys.show();
        QApplication::processEvents();
        EXPECT_GE(inkContrastInWindow(*keys.placeNote()), 4.5);
    }
    QApplication::setPalette(former);
}

// Every step of the assistant reads at 4.5:1, its explanatory texts among them, under a dark palette
// whose desktop states no colour scheme (the toolkit's light placeholder colour left in place), and
// after the desktop switches while the step is shown, either way.
TEST_F(Setup, EveryStepsTextsReadInADarkPaletteAndAfterASwitch)
{
    const QPalette former = QApplication::palette();
    const QPalette dark = darkened(former);
    // Five steps, each built light and built dark and each of those shown in both, give twenty
    // readings. The first of every pair is in the palette the flow was built in, the second after
    // the switch.
    for (const SetupStep step : kSetupSteps)
        for (const bool builtDark : { true, false }) {
            // Has to come before the flow is made, since the colours picked up while building are
            // what the second reading puts to the test.
            QApplication::setPalette(builtDark ? dark : former);
            auto* flow = shownFlow(claudeOnly(), step);
            flow->resize(720, 760);
            QApplication::processEvents();
            for (const bool shownDark : { builtDark, !builtDark }) {
                const std::string name = std::string(SetupSteps::previewName(step))
                    + (builtDark ? "-built-dark" : "-built-light") + (shownDark ? "-shown-dark" : "-shown-light");
                // The helper is given the palette to show and answers with the texts it found
                // unreadable. An empty answer means none, and a failure prints the offending ones.
                EXPECT_EQ(unreadableTextsUnder(*flow, shownDark ? dark : former, name), "") << name;
            }
            // Drops the flow before the next palette is set; otherwise the earlier ones would stay
            // open and be restyled with every later switch.
            owned.clear();
        }
    QApplication::setPalette(former);
}

// A card made before the desktop switched its appearance draws as one made after: its fill, its
// title and its badge all follow, light to dark and back.
TEST_F(Setup, ACardFollowsASwitchOfAppearance)
{
    using State = SetupCard::State;
    const QPalette former = QApplication::palette();
    const QPalette dark = darkened(former);
    for (const bool toDark : { true, false }) {
        SCOPED_TRACE(toDark ? "light to dark" : "dark to light");
        QApplication::setPalette(toDark ? former : dark);
        SetupCard card(QStringLiteral("Claude"), QStringLiteral("sparkle"), State::waiting("Fetching"));
        card.resize(420, card.sizeHint().height());
        card.grab(); // drawn once in the appearance it was made in
        // The appearance switched to; the card was made in the other one just above. Everything
        // below is measured against this palette, so a card that kept its first colours fails.
        const QPalette& shown = toDark ? dark : former;
        QApplication::setPalette(shown);
        QApplication::processEvents();
        const QImage drawn = card.grab().toImage();
        keepPixelShot(drawn, QStringLiteral("setup-card-switched-%1").arg(toDark ? "dark" : "light"));
        const QColor base = shown.color(QPalette::Base);
        // The fill, in the empty corner beside the bottom edge.
        EXPECT_EQ(drawn.pixelColor(drawn.width() - 16, drawn.height() - 6).name(), base.name());
        const QLabel* title = nullptr;
        for (const QLabel* label : card.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Claude"))
                title = label;
        ASSERT_NE(title, nullptr);
        const QColor titleInk = farthestInk(drawn.copy(title->geometry()), base);
        // The title is plain text and held to 7:1, more than the 4.5:1 asked of the coloured
        // badges, so a title left in a half-faded tone would not pass.
        EXPECT_GE(contrastRatio(titleInk, base), 7)
            << titleInk.name().toStdString() << " on " << base.name().toStdString();
        const QColor badge = MeterChartStyle::orange().resolve(toDark ? Appearance::dark : Appearance::light);
        const QColor badgeInk = farthestInk(drawn.copy(card.badge()->geometry()), base);
        EXPECT_GT(shareOfInk(badgeInk, base, badge).value_or(0), 0.3)
            << badgeInk.name().toStdString() << ", wanted " << badge.name().toStdString();
    }
    QApplication::setPalette(former);
}

// Every rule of the assistant is the program's faint separator, light and dark: the secondary
// colour at a quarter over its ground, not a line in the text colour.
TEST_F(Setup, TheDividersAreFaintInEitherAppearance)
{
    const QPalette former = QApplication::palette();
    for (const bool isDark : { false, true }) {
        SCOPED_TRACE(isDark ? "dark" : "light");
        QApplication::setPalette(isDark ? darkened(former) : former);
        // Read after the palette was set, so that the expected line belongs to the appearance
        // being measured.
        const QColor faint = secondaryAt(0.25f);
        auto* flow = shownFlow(claudeOnly(), SetupStep::models);
        // Counts the lines measured on each page. Without it a page on which no line was found
        // would pass, as the loop would have nothing to compare.
        std::map<std::string, int> measured;
        const auto measure = [&](const char* page) {
            QApplication::processEvents();
            const QImage drawn = flow->grab().toImage();
            keepPixelShot(drawn, QStringLiteral("setup-dividers-%1-%2").arg(page).arg(isDark ? "dark" : "light"));
            for (const QFrame* line : flow->findChildren<QFrame*>()) {
                // QLabel derives from QFrame, so this search returns every label too; only visible
                // horizontal lines go on.
                if (line->frameShape() != QFrame::HLine || !line->isVisible())
                    continue;
                const QRect area(line->mapTo(flow, QPoint(0, 0)), line->size());
                // Its ground shows just above it, in the margin or spacing of its column.
                const QColor ground = drawn.pixelColor(area.center().x(), area.top() - 2);
                const QColor ink = farthestInk(drawn.copy(area), ground);
                // The line is translucent, so what is seen depends on its ground: each channel is
                // the line's value times its opacity plus the ground's times the rest. At 0.25, a
                // 100 over a 240 gives 25 + 180 = 205.
                const double a = faint.alphaF();
                const auto mix = [a](int rule, int under) { return int(std::lround(rule * a + under * (1 - a))); };
                const QColor expected(mix(faint.red(), ground.red()), mix(faint.green(), ground.green()),
                    mix(faint.blue(), ground.blue()));
                // The tolerance of 12 is for the three channels together, which leaves room for
                // rounding but not for a line in the text's own colour.
                EXPECT_LE(std::abs(ink.red() - expected.red()) + std::abs(ink.green() - expected.green())
                        + std::abs(ink.blue() - expected.blue()),
                    12)
                    << page << " at y " << area.top() << ": " << ink.name().toStdString() << " instead of "
                    << expected.name().toStdString() << " on " << ground.name().toStdString();
                ++measured[page];
            }
        };
        measure("ai-tools"); // above the buttons, and in Claude's card
        // Three steps on, from the AI tools at 1 to the last step at 4, in the same flow and
        // palette.
        flow->goForward();
        flow->goForward();
        flow->goForward();
        measure("menu-bar"); // above the buttons, and above the login switch
        EXPECT_EQ(measured, (std::map<std::string, int> { { "ai-tools", 2 }, { "menu-bar", 2 } }));
    }
    QApplication::setPalette(former);
}

// The own session's "Signed in" reads on Claude's card in either appearance: the readable green of
// the done badges, not the system's bright one, which is pale on a white card.
TEST_F(Setup, TheSignedInLabelReadsOnTheCardInEitherAppearance)
{
    // Set before any flow is made, so that Claude's card is built with its own session already
    // signed in.
    model->setClaudeOwnSession(true);
    const QPalette former = QApplication::palette();
    for (const bool isDark : { false, true }) {
        SCOPED_TRACE(isDark ? "dark" : "light");
        QApplication::setPalette(isDark ? darkened(former) : former);
        auto* flow = shownFlow(claudeOnly(), SetupStep::models);
        QLabel* signedIn = nullptr;
        for (auto* label : flow->findChildren<QLabel*>())
            if (label->text() == "Signed in")
                signedIn = label;
        ASSERT_TRUE(signedIn);
        EXPECT_GE(inkContrastInWindow(*signedIn), 4.5);
        const QImage drawn = flow->grab().toImage();
        const QColor base = flow->palette().color(QPalette::Base);
        // The label sits several widgets deep, so its corner is translated into the flow's
        // coordinates before the picture of the whole flow is cropped.
        const QColor ink = farthestInk(drawn.copy(QRect(signedIn->mapTo(flow, QPoint(0, 0)), signedIn->size())), base);
        const QColor readable = MeterChartStyle::green().resolve(isDark ? Appearance::dark : Appearance::light);
        EXPECT_GT(shareOfInk(ink, base, readable).value_or(0), 0.3)
            << ink.name().toStdString() << " is not " << readable.name().toStdString();
    }
    QApplication::setPalette(former);
}

// A step's page draws a scroll bar only while it is taller than the window: never a bar without a
// handle beside cards that all fit.
TEST_F(Setup, TheAIToolsStepDrawsAScrollBarOnlyWhileItScrolls)
{
    // Two things must agree at each height: the bar's range, which is above 0 only when the page
    // is taller than its viewport, and the pixels, which show whether a bar was really drawn.
    SetupFlow* flow = shownFlow(noTools(), SetupStep::models);
    auto* scroll = flow->stepView()->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // The window's own height, then a shorter one the cards do not fit.
    for (const auto& [height, scrolls] : { std::pair(600, false), std::pair(300, true) }) {
        flow->setFixedSize(640, height);
        QApplication::processEvents();
        const QScrollBar* bar = scroll->verticalScrollBar();
        EXPECT_EQ(bar->maximum() > 0, scrolls) << "window height " << height;
        EXPECT_EQ(verticalBarDrawn(*scroll), scrolls) << "window height " << height;
    }
}

// The note goes away within the call that stores the place: the step listens to the model, so
// nothing has to be reopened or pumped in between.
TEST_F(Setup, TheKeysStepAsksForAPlaceFirst)
{
    KeysStep step(*model, nullptr);
    EXPECT_FALSE(step.placeNote()->isHidden());
    AppSettings settings;
    settings.place = Place { .name = "Lyon", .latitude = 45.76, .longitude = 4.84 };
    model->setSettings(settings);
    EXPECT_TRUE(step.placeNote()->isHidden());
}

// Follows one weather step from typing to forecast. The search half looks at the pause timer
// without letting it run out; the forecast half changes the model and reads the line the step
// makes from it.
TEST_F(Setup, TheWeatherStepWaitsForTypingToPauseAndCountsSources)
{
    WeatherStep step(*model, nullptr);
    EXPECT_FALSE(step.forecastLine().has_value());

    // Blanks alone are no query, so neither the search nor its timer starts.
    step.queryField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(step.searching());
    EXPECT_FALSE(step.searchPause().isActive());
    // Two edits in quick succession restart the same pause. The step already counts as searching
    // while it waits, before any request is made.
    step.queryField()->setText(QStringLiteral("Ly"));
    step.queryField()->setText(QStringLiteral("Lyon"));
    EXPECT_TRUE(step.searching());
    EXPECT_TRUE(step.searchPause().isActive());
    EXPECT_EQ(step.searchPause().interval(), 350);
    // Emptying the field calls the planned lookup off; otherwise a result could arrive under an
    // empty field.
    step.queryField()->clear();
    EXPECT_FALSE(step.searching());
    EXPECT_FALSE(step.searchPause().isActive());

    AppSettings settings;
    settings.place = Place { .name = "Lyon", .latitude = 45.76, .longitude = 4.84 };
    model->setSettings(settings);
    EXPECT_EQ(step.forecastLine(), QStringLiteral("Fetching the forecast\u2026"));
    // The same forecast twice, from one and the same source: the line counts sources, not entries,
    // and says 1.
    SourceForecast forecast;
    model->setForecasts({ forecast, forecast });
    EXPECT_EQ(step.forecastLine(), QStringLiteral("Forecast received from 1 source."));
    // A refresh in which every source failed keeps the saved forecast but says that nothing came.
    forecast.fetchedAt = model->clock().now();
    model->applyWeatherResult({ .forecasts = { forecast } }, *settings.place);
    EXPECT_EQ(step.forecastLine(), QStringLiteral("Forecast received from 1 source."));
    // A result with an issue and no forecast. The saved one has to survive it, which the size
    // checked below shows, yet the line must not go on claiming that a forecast was received.
    model->applyWeatherResult({ .issues = { { "metNorway", "The server did not answer." } } }, *settings.place);
    ASSERT_EQ(model->state().forecasts.size(), 1u);
    EXPECT_EQ(step.forecastLine(), QStringLiteral("Could not update. Any saved forecast is shown with its age."));

    step.temperaturePicker()->button("fahrenheit")->click();
    EXPECT_TRUE(model->state().settings.fahrenheit);
    // The picker changes the unit on top of the current settings, so the place chosen a moment ago
    // is still there.
    EXPECT_EQ(model->state().settings.place, settings.place);
}

// The temperature choice is one segmented control no wider than 320 points, label included: the
// two segments join, with no window showing between them.
TEST_F(Setup, TheTemperatureChoiceIsOneSegmentedControl)
{
    WeatherStep step(*model, nullptr);
    step.resize(640, 600);
    step.show();
    QApplication::processEvents();
    SegmentedPicker* picker = step.temperaturePicker();
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Temperature"));
    EXPECT_EQ(picker->current(), "celsius");
    // Measured on the parent, which holds the label as well as the segments.
    EXPECT_LE(picker->parentWidget()->width(), 320);
    QAbstractButton* celsius = picker->button("celsius");
    QAbstractButton* fahrenheit = picker->button("fahrenheit");
    // Zero means the segments touch and a negative number that they overlap and share a border;
    // anything above is a gap.
    EXPECT_LE(fahrenheit->geometry().left() - celsius->geometry().right() - 1, 0);
    const QImage drawn = picker->grab().toImage();
    keepPixelShot(step.grab().toImage(), QStringLiteral("setup-weather-step-units"));
    const QColor window = picker->palette().color(QPalette::Window);
    const int seam = fahrenheit->geometry().left();
    // Counts the rows in which both pixels at the seam have the window's colour. Rows near the
    // rounded ends are left out, and fewer than half the height is allowed, so a join with a few
    // window-coloured pixels passes while a real gap does not.
    int windowRows = 0;
    for (int y = celsius->geometry().top() + 3; y < celsius->geometry().bottom() - 3; ++y)
        windowRows += drawn.pixelColor(seam, y) == window && drawn.pixelColor(seam - 1, y) == window;
    EXPECT_LT(windowRows, celsius->height() / 2) << "the window shows between the segments";
}

// The assistant's search shares the locations tab's service and its sentence when offline.
// "Use My Current Location" carries the location mark.
TEST_F(Setup, TheCurrentLocationButtonShowsItsMark)
{
    WeatherStep step(*model, nullptr);
    // The button is found by the name of its symbol, so one that carried another mark would not be
    // found at all.
    const auto* button = step.findChild<QPushButton*>(QStringLiteral("location.fill"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Use My Current Location"));
    const QImage mark = button->icon().pixmap(16, 16).toImage();
    // Counts pixels more than half opaque. An icon that couldn't be drawn leaves a transparent
    // picture and a count of 0.
    int inked = 0;
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            inked += mark.pixelColor(x, y).alpha() > 128;
    EXPECT_GT(inked, 10);
}

TEST_F(Setup, TheWeatherStepSaysInItsOwnWordsThatThePlaceSearchIsOffline)
{
    WeatherStep step(*model, nullptr);
    step.queryField()->setText(QStringLiteral("Lyon"));
    // Starts the lookup at once, without the pause after typing, so the test needn't wait for the
    // timer.
    step.searchNow();
    ASSERT_TRUE(pumpUntil([&] { return !step.searching(); }));
    EXPECT_EQ(step.searchMessage(), std::optional<std::string>(LocationSearchService::kOfflineSentence));
    EXPECT_TRUE(step.results().empty());
}

// A real search through a loopback place search answering with the service's own reply for
// "Lyon": each result row draws its add mark and sets its subtitle in caption type and the
// secondary tone under the name, in a light and a dark palette.
TEST_F(Setup, TheSearchResultsRowsDrawTheirMarkAndASecondarySubtitle)
{
    const WeatherServiceConfiguration hosts;
    // Server and client below are given the same host name, so a request addressed to the place
    // search ends up at the loopback server.
    LoopbackHttpsServer server { { hosts.placeSearchHost } };
    const std::string lyon
        = StoredFileCases::readText(std::filesystem::path(TALLYVANE_TEST_DATA) / "geocoding_search_lyon.json");
    // Any path gets the same stored reply, so this test is about how results are drawn and not
    // about how the request is spelled.
    server.get(".*", [&lyon](const httplib::Request&, httplib::Response& response) {
        response.set_content(lyon, "application/json");
    });
    // A second model, because the geocoder is handed over at construction. It shares the fixture's
    // defaults, journal and clock and must live as long as the steps built on it in the loop.
    AppModel searching(AppModelServices { .defaults = *defaults,
        .journal = *journal,
        .events = events,
        .clock = clock,
        .loopClock = clock,
        .geocoder = std::make_shared<PlaceGeocoder>(
            std::make_shared<BoundedHTTP>(server.clientOptions({ hosts.placeSearchHost })),
            PlaceGeocoder::Options {}) });
    const QPalette former = QApplication::palette();
    for (const bool isDark : { false, true }) {
        SCOPED_TRACE(isDark ? "dark" : "light");
        QApplication::setPalette(isDark ? darkened(former) : former);
        WeatherStep step(searching, nullptr);
        step.resize(560, 640);
        step.queryField()->setText(QStringLiteral("Lyon"));
        step.searchNow();
        ASSERT_TRUE(pumpUntil([&] { return !step.searching(); }));
        // Two matches are in the stored reply. Should the count differ, the step's own message is
        // printed and tells why the search went wrong.
        ASSERT_EQ(step.results().size(), 2u) << step.searchMessage().value_or("");
        QPushButton* row = nullptr;
        // A row's accessible name is the place's name alone, which tells it from the step's other
        // buttons.
        for (auto* button : step.findChildren<QPushButton*>())
            if (button->accessibleName() == QStringLiteral("Lyon"))
                row = button;
        ASSERT_NE(row, nullptr);
        const auto texts = row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        const QLabel* mark = row->findChild<QLabel*>(QStringLiteral("plus.circle.fill"));
        ASSERT_NE(mark, nullptr);
        ASSERT_EQ(texts.size(), 3); // the name, the subtitle, the mark
        QLabel* name = texts[0];
        QLabel* subtitle = texts[1];
        EXPECT_EQ(name->text(), QStringLiteral("Lyon"));
        EXPECT_TRUE(subtitle->text().contains(QStringLiteral("France"))) << subtitle->text().toStdString();
        EXPECT_LT(subtitle->font().pointSizeF(), name->font().pointSizeF());

        // The subtitle's ink reaches the secondary colour over the window and stops there; the name
        // goes on to the text's full colour.
        const QColor window = QApplication::palette().color(QPalette::Window);
        const QColor text = QApplication::palette().color(QPalette::WindowText);
        const QColor secondary = TextStyles::color(Tone::secondary);
        // The secondary tone is translucent, so the colour to expect is worked out as it looks
        // over the window. With a window at 1.0, text at 0.0 and an opacity of 0.6, a channel
        // comes to 1 + 0.6 * (0 - 1) = 0.4.
        const QColor secondaryOverWindow
            = QColor::fromRgbF(window.redF() + secondary.alphaF() * (text.redF() - window.redF()),
                window.greenF() + secondary.alphaF() * (text.greenF() - window.greenF()),
                window.blueF() + secondary.alphaF() * (text.blueF() - window.blueF()));
        // Gives each label its full preferred size before it is grabbed on its own, so that
        // neither is elided or cut.
        for (auto* label : { name, subtitle })
            label->resize(label->sizeHint());
        const auto subtitleShare
            = shareOfInk(farthestInk(subtitle->grab().toImage(), window), window, secondaryOverWindow);
        const auto nameShare = shareOfInk(farthestInk(name->grab().toImage(), window), window, secondaryOverWindow);
        ASSERT_TRUE(subtitleShare && nameShare);
        // Shares are counted towards the secondary colour, which sits at 1. The subtitle must come
        // near it and not pass it by more than rounding. The name must go beyond: at an opacity of
        // 0.6, full text colour would lie at 1 / 0.6, about 1.67.
        EXPECT_GT(*subtitleShare, 0.6);
        EXPECT_LT(*subtitleShare, 1.12);
        EXPECT_GT(*nameShare, 1.3);

        // The mark is drawn, in the secondary tone: the text's colour at the secondary's opacity.
        const QImage drawn = mark->pixmap().toImage();
        // One pass gathers two things: how many pixels are more than faintly covered, which shows
        // that a mark was drawn, and the highest opacity met, which should equal that of the
        // secondary tone.
        int inked = 0, opaquest = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                inked += c.alpha() > 64;
                // The colour is compared whenever a pixel more opaque than those before turns up,
                // so the last comparison is made where the colour is least blurred by the edges.
                if (c.alpha() > opaquest) {
                    opaquest = c.alpha();
                    EXPECT_LT(std::abs(c.red() - text.red()) + std::abs(c.green() - text.green())
                            + std::abs(c.blue() - text.blue()),
                        12);
                }
            }
        EXPECT_GT(inked, 40);
        EXPECT_NEAR(opaquest, secondary.alpha(), 8);
    }
    QApplication::setPalette(former);
}

// Whether the file ends with a line feed: the stand-in has written its whole line.
bool fileEnds(const std::filesystem::path& file)
{
    // A missing or empty file reads as an empty text, which does not end with a line feed, so both
    // count as not yet written.
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.ends_with('\n');
}

// A Codex stand-in that waits until it is ended, as the real login waits for the browser.
std::filesystem::path waitingTool(const std::filesystem::path& folder)
{
    // The script writes its process number to a file beside itself. exec then puts sleep in the
    // shell's place under the same number, so the number in the file is that of the process to be
    // ended. After 60 seconds one left behind ends by itself.
    const auto tool = folder / "codex";
    // The stream is a temporary, closed at the end of this statement, so the whole script is on
    // disk before it is made executable and started.
    std::ofstream(tool) << "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 60\n";
    ::chmod(tool.c_str(), 0700);
    return tool;
}

TEST_F(Setup, ACodexSignInMadeInTheBrowserEndsTheLoginAtTheNextPoll)
{
    const auto tool = waitingTool(root());
    // Read through a reference each time the step asks, so setting it further down plays the part
    // of the browser finishing the sign-in.
    bool signedIn = false;
    ModelsStep step(*model,
        { .locate =
                [&tool](InstalledTools::Tool which) {
                    return which == InstalledTools::Tool::codex ? std::optional(tool) : std::nullopt;
                },
            .codexSignedIn = [&signedIn] { return signedIn; },
            .statusLineInstalled = [] { return false; } });
    // The timer's 2000 milliseconds are only read here; the test calls the tick itself and doesn't
    // wait for it.
    EXPECT_EQ(step.poll().interval(), 2000);
    step.startCodexSignIn();
    ASSERT_TRUE(step.codexSigningIn());
    EXPECT_EQ(step.codexMessage(), "Finish signing in in your browser\u2026");
    step.pollTick(); // not yet signed in: the login goes on
    EXPECT_TRUE(step.codexSigningIn());

    const std::filesystem::path pidFile = tool.string() + ".pid";
    ASSERT_TRUE(pumpUntil([&] {
        std::error_code ignored;
        return std::filesystem::file_size(pidFile, ignored) > 1 && fileEnds(pidFile);
    }));
    pid_t pid = 0;
    std::ifstream(tool.string() + ".pid") >> pid;
    // Needed before the number is used: 0 would address the test's own process group, which always
    // answers. The last check sends signal 0, which delivers nothing and only asks whether the
    // process exists; one that has ended still answers until it is reaped.
    ASSERT_GT(pid, 0);

    signedIn = true;
    step.pollTick();
    EXPECT_FALSE(step.codexSigningIn());
    EXPECT_EQ(step.codexMessage(), "Signed in.");
    // The login is ended (SIGTERM to its group) and reaped.
    EXPECT_TRUE(pumpUntil([pid] { return ::kill(pid, 0) != 0; }));
}

TEST_F(Setup, CancelEndsTheLoginAndAFailedStartSaysSo)
{
    const auto tool = waitingTool(root());
    // Captured by reference, so the same step finds a working tool on the first start and a
    // missing one on the second.
    std::filesystem::path located = tool;
    ModelsStep step(*model,
        { .locate = [&located](InstalledTools::Tool) { return std::optional(located); },
            .codexSignedIn = [] { return false; },
            .statusLineInstalled = [] { return false; } });
    step.startCodexSignIn();
    ASSERT_TRUE(step.codexSigningIn());
    step.cancelCodexSignIn();
    EXPECT_FALSE(step.codexSigningIn());
    // Cancelling was the user's own choice, so no message is left behind.
    EXPECT_FALSE(step.codexMessage().has_value());

    // Nothing exists at this path, so the start itself fails and no login is left running.
    located = root() / "missing-codex";
    step.startCodexSignIn();
    EXPECT_FALSE(step.codexSigningIn());
    ASSERT_TRUE(step.codexMessage().has_value());
    // Only the opening words are fixed; the reason after them comes from the failure and may read
    // differently elsewhere.
    EXPECT_TRUE(step.codexMessage()->starts_with("Couldn't start Codex: ")) << *step.codexMessage();
}

// Without the tools each card says where its limits come from and what to install.
TEST_F(Setup, WithoutTheToolsEachCardNamesWhatToInstall)
{
    ModelsStep step(*model,
        { .locate = [](InstalledTools::Tool) { return std::optional<std::filesystem::path>(); },
            .codexSignedIn = [] { return false; },
            .statusLineInstalled = [] { return false; },
            .openPage = [](const std::string&) { return true; } });
    // Collects the text of every label in the step and then asks for two exact sentences, so the
    // order and nesting of the cards don't matter.
    std::set<std::string> texts;
    for (auto* label : step.findChildren<QLabel*>())
        texts.insert(label->text().toStdString());
    for (const char* expected : { "Claude's limits come from Claude Code, which isn't on this computer. Install "
                                  "Claude Code, then come back to this step.",
             "Codex's limits come from the Codex CLI, which isn't on this computer. Install it, sign in, then come "
             "back to this step." })
        EXPECT_TRUE(texts.contains(expected)) << expected;
}

// Without a browser the install link would do nothing on screen: the card says so and shows the
// address; a later click that opens the page takes the note away.
TEST_F(Setup, AnInstallLinkNoBrowserOpenedSaysSoInTheCard)
{
    bool browser = false;
    std::vector<std::string> pages;
    ModelsStep step(*model,
        { .locate = [](InstalledTools::Tool) { return std::optional<std::filesystem::path>(); },
            .codexSignedIn = [] { return false; },
            .statusLineInstalled = [] { return false; },
            .openPage =
                [&](const std::string& page) {
                    pages.push_back(page);
                    return browser;
                } });
    QAbstractButton* link = nullptr;
    for (auto* button : step.findChildren<QAbstractButton*>())
        if (button->text() == "Get Claude Code")
            link = button;
    ASSERT_TRUE(link);
    // Notes of this kind share one object name, so the right one is told by its parent, which must
    // be that of the link clicked.
    const auto note = [&] {
        for (auto* label : step.findChildren<QLabel*>("pageNotOpened"))
            if (label->parentWidget() == link->parentWidget())
                return label;
        return static_cast<QLabel*>(nullptr);
    };
    ASSERT_TRUE(note());
    EXPECT_TRUE(note()->isHidden());
    link->click();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_FALSE(note()->isHidden());
    // The address shown must be the very one the link tried to open, so the test takes it from the
    // recorded call.
    EXPECT_EQ(note()->text().toStdString(), "No web browser opened the page. Its address: " + pages[0]);
    browser = true;
    link->click();
    EXPECT_TRUE(note()->isHidden());
}

TEST_F(Setup, TurningOnTheModelsMeterSwitchesOnlyCollection)
{
    AppSettings start;
    // Both start as off, so a button that also made the meter visible would show up in the
    // comparison at the end.
    start.models = { .collect = false, .visible = false };
    model->setSettings(start);
    ModelsStep step(*model,
        { .locate = [](InstalledTools::Tool) { return std::optional<std::filesystem::path>(); },
            .codexSignedIn = [] { return false; },
            .statusLineInstalled = [] { return false; } });
    QPushButton* turnOn = nullptr;
    for (auto* button : step.findChildren<QPushButton*>())
        if (button->text() == "Turn on the Models meter")
            turnOn = button;
    ASSERT_TRUE(turnOn);
    turnOn->click();
    // The expected value is the starting one with collection on. As whole settings are compared,
    // nothing else may have changed.
    AppSettings want = start;
    want.models.collect = true;
    EXPECT_EQ(model->state().settings, want);
}

} // namespace
} // namespace tallyvane
