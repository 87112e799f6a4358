/*
 * Drives the weather keys pane as a user would (type a key, test it, save it, remove it) and
 * checks what ends up on screen, in the key store and in the model. A fixture points the store's
 * key tests at a loopback HTTPS server that answers with a canned status and body, so a test sets
 * those before pressing the button. open() builds the store and the pane, type() fills a field,
 * and testAndWait() presses the button and runs the event loop until the outcome is in. One
 * derived fixture swaps in an in-memory key store; the other leaves the harness's keyring in place
 * and skips unless an environment variable names the right mode.
 */
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include <fmt/format.h>

#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/TestSupport/WidgetConstructions.h"
#include "Tallyvane/Weather/Page/tests/PageFixtures.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/WeatherKeysSettings.h"
#include "Tallyvane/Weather/tests/WeatherStoreHarness.h"
#include "WeatherCore/KeyedWeather.h"
#include "WeatherCore/WeatherKeys.h"
#include "WeatherCore/tests/MemorySecretStore.h"

namespace tallyvane {
namespace weather_keys_settings_tests {

// Five decimals on purpose: the request path is expected to carry four, so -33.86782 becomes
// -33.8678 and 151.20732 becomes 151.2073.
const Place kSydney { "Sydney", -33.86782, 151.20732 };
// 17 characters, just above the shortest accepted length of 16. The hyphen and underscore need no
// escaping in a URL path, so the recorded path can be compared with the key as it stands.
constexpr const char* kKey = "abcDEF012345-_xyz";
// The moments the provider samples were fetched at, so their forecasts are current.
const Date kPirateNow = Calendar::utc().instant(2026, 2, 6, 21, 30);
const Date kVisualCrossingNow = Calendar::utc().instant(2024, 1, 4, 11, 20);
// Shared by the refusals of all three providers, whose HTTP statuses differ: 401, 403, and for
// weatherAPI also 400.
constexpr const char* kRefused
    = "The key wasn't accepted. Check it, or wait if the provider says new keys take a while to activate.";

// Catches what the pane hands the desktop to open, so no browser starts.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    // The handler is registered for the whole process and calls the slot by its name, so the
    // method must remain a slot called open. The destructor unregisters it, or Qt would keep
    // calling into a destroyed object.
    OpenedLinks() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~OpenedLinks() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// The keys pane over a started model whose keyring is given, with a loopback server posing as the
// three providers; it answers with `status` and `body`.
class WeatherKeysTest : public WeatherStoreHarness {
protected:
    // The base fixture goes first because the clock set here belongs to it. The pattern matches
    // any path, so one handler plays all three providers. It runs on the server's threads, which
    // is why the counter and the hold flag are atomic; status and body are plain members and have
    // to be set before the request that reads them.
    void SetUp() override
    {
        WeatherStoreHarness::SetUp();
        clock.set(kPirateNow);
        server.get(".*", [this](const httplib::Request&, httplib::Response& response) {
            ++requests;
            // A held request gets just an opening brace until releaseBodies() ends it, so the
            // client is left waiting in the middle of a body.
            if (hold)
                server.stall(response, "{");
            else {
                response.status = status;
                response.set_content(body, "application/json");
            }
        });
    }
    // The pane was built on references to the model and the store, so it goes before the base
    // fixture takes those down. Held answers are released in between, so that no stalled request
    // is left when the base teardown runs.
    void TearDown() override
    {
        pane.reset();
        server.releaseBodies();
        WeatherStoreHarness::TearDown();
    }
    // The first call builds the store and redirects its key tests to the loopback server. Later
    // calls reuse that store and ignore the place, which lets a test close the pane and open
    // another over the same state. The wait for savedKnown() matters: before it, isSaved() could
    // be asked while the keyring is still being read. EXPECT is used because ASSERT needs a
    // function returning void.
    WeatherKeysSettings& open(std::optional<Place> place = kSydney)
    {
        if (!m_store) {
            build(place);
            m_store->keyTests().setTransport(std::make_shared<BoundedHTTP>(server.clientOptions(hosts())), {});
        }
        // The new pane is constructed before the assignment destroys the old one, so a call with a
        // pane still open has both alive for a moment.
        pane = std::make_unique<WeatherKeysSettings>(*model, *m_store);
        EXPECT_TRUE(pumpUntil([&] { return pane->savedKnown(); }));
        return *pane;
    }
    // Static because the server member's initialiser calls it while the fixture is still being
    // constructed. The same list goes to the server and to the client options, so both sides agree
    // on the names.
    static std::vector<std::string> hosts()
    {
        const WeatherServiceConfiguration services;
        return { services.weatherAPIHost, services.pirateWeatherHost, services.visualCrossingHost };
    }
    // Widgets are found by object name, the kind and the source joined by a dot, as in
    // keyField.pirateWeather. The result is null when there is no such child, and tests use that
    // to see that a saved source has no key field. fromUtf8 reads up to a terminating zero, so the
    // raw value must end in one.
    template <class Widget> Widget* find(const char* kind, WeatherSource source) const
    {
        return pane->findChild<Widget*>(QString::fromUtf8(kind) + "." + QString::fromUtf8(rawValue(source).data()));
    }
    // Types the text into the source's key field as a user would.
    void type(WeatherSource source, const QString& text)
    {
        auto* field = find<QLineEdit>("keyField", source);
        ASSERT_NE(field, nullptr);
        // setText() emits textChanged but not textEdited, which Qt keeps for edits by the user, so
        // the signal is emitted by hand.
        field->setText(text);
        emit field->textEdited(text);
    }
    // Looked up on each call rather than kept, since the pane can remake its rows and leave an old
    // pointer dangling.
    QPushButton* testButton(WeatherSource source) const { return find<QPushButton>("testAndSave", source); }
    // Presses "Test and save" and waits for the outcome.
    void testAndWait(WeatherSource source)
    {
        auto* button = testButton(source);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        button->click();
        // Checked before the event loop runs again: the click itself must put the pane into its
        // testing state. The button is looked up anew for its text in case the click remade the
        // row.
        EXPECT_EQ(pane->testing(), source);
        EXPECT_EQ(testButton(source)->text(), "Testing\u2026");
        // testing() empties on success and on failure alike, so the caller still has to check
        // which it was.
        ASSERT_TRUE(pumpUntil([&] { return !pane->testing(); }));
    }

    LoopbackHttpsServer server { hosts() };
    std::atomic<int> requests = 0;
    std::atomic<bool> hold = false;
    int status = 200;
    std::string body = pagefixtures::sample("pirateweather_nyc.json");
    // Shared so that a test can seed it, make it refuse and count its calls while the model uses
    // the same object.
    std::shared_ptr<MemorySecretStore> memory = std::make_shared<MemorySecretStore>();
    std::unique_ptr<WeatherKeysSettings> pane;
};

// Hands the in-memory store to the harness in SetUp, before a test's open() builds the model that
// reads it.
class WeatherKeysMemoryTest : public WeatherKeysTest {
protected:
    void SetUp() override
    {
        WeatherKeysTest::SetUp();
        keys = memory;
    }
};

// Walks the edges of an acceptable key: 15 characters are too few, 16 and 64 fit, 65 are too many.
// The texts with a dot or an inner space are 17 characters long, so it is the character that rules
// them out and not the length. Whitespace around the key is trimmed before counting, which leaves
// 16 in the last case.
TEST_F(WeatherKeysMemoryTest, TheButtonFollowsWhatNormalisationAccepts)
{
    open();
    const auto source = WeatherSource::weatherAPI;
    struct Case {
        QString text;
        bool enabled;
    };
    for (const auto& c : { Case { "", false }, Case { QString(15, 'a'), false }, Case { QString(16, 'a'), true },
             Case { QString(64, 'a'), true }, Case { QString(65, 'a'), false }, Case { "abcdefgh.ijklmnop", false },
             Case { "abcdefgh ijklmnop", false }, Case { "  abcdefghijklmnop\n", true } }) {
        type(source, c.text);
        EXPECT_EQ(testButton(source)->isEnabled(), c.enabled) << c.text.toStdString();
    }
    // Typing alone must not count as saving, not even for the source whose field was filled.
    for (const auto other : KeyedWeather::sources())
        EXPECT_EQ(pane->statusValue(other), "No key");
}

TEST_F(WeatherKeysMemoryTest, WithoutAPlaceNothingIsSent)
{
    open(std::nullopt);
    type(WeatherSource::pirateWeather, kKey);
    testButton(WeatherSource::pirateWeather)->click();
    EXPECT_EQ(pane->statusLine(WeatherSource::pirateWeather), "Choose a location in Weather settings first.");
    EXPECT_EQ(pane->testing(), std::nullopt);
    // Gives a request sent by mistake the chance to go out before the count is read.
    drainEvents();
    EXPECT_EQ(requests, 0);
}

TEST_F(WeatherKeysMemoryTest, ASuccessfulTestSavesTheTrimmedKeyOnceAndBringsTheSourceIn)
{
    open();
    const auto source = WeatherSource::pirateWeather;
    // Makes sure the source starts out disabled, so that finding it enabled later is the work of
    // the save.
    ASSERT_FALSE(model->enabledWeatherSources().contains(source));
    // The space and the newline must be gone from both the stored item and the request path
    // checked below.
    type(source, QString(" %1\n").arg(kKey));
    testAndWait(source);
    EXPECT_EQ(pane->statusLine(source), "Working. 48 hours of forecast received.");
    EXPECT_TRUE(pane->isSaved(source));
    EXPECT_EQ(pane->statusValue(source), "Key saved \u00b7 in use");
    EXPECT_EQ(find<QLineEdit>("keyField", source), nullptr);
    EXPECT_NE(find<QPushButton>("removeKey", source), nullptr);
    EXPECT_EQ(memory->calls, 1); // one keyring call, no removal first
    EXPECT_EQ(memory->items.at({ "Tallyvane weather key", "pirateWeather" }), kKey);
    EXPECT_EQ(server.requests().at(0).path, std::string("/forecast/") + kKey + "/-33.8678,151.2073");
    // The model reads the keyring again and fetches with the new source.
    EXPECT_TRUE(pumpUntil([&] { return model->enabledWeatherSources().contains(source); }));

    // A refresh that records an issue for the source shows it as the status.
    WeatherResult result;
    result.issues["pirateWeather"] = "This key's free allowance is used up for now. Other forecasts continue.";
    model->applyWeatherResult(result, kSydney);
    EXPECT_EQ(pane->statusValue(source), "This key's free allowance is used up for now. Other forecasts continue.");

    // The pane answers the click at once, before events run, while the model drops the source
    // later and has to be waited for.
    find<QPushButton>("removeKey", source)->click();
    EXPECT_EQ(pane->statusValue(source), "No key");
    EXPECT_EQ(pane->statusLine(source), "Removed.");
    ASSERT_NE(find<QLineEdit>("keyField", source), nullptr);
    EXPECT_TRUE(find<QLineEdit>("keyField", source)->text().isEmpty());
    EXPECT_TRUE(pumpUntil([&] { return !model->enabledWeatherSources().contains(source); }));
    EXPECT_TRUE(memory->items.empty());
}

// The same status means different things by provider: 400 is a refused key for weatherAPI but a
// plain failed request for the other two. All cases run in one pane, so each must also cope with
// the sentence left by the one before.
TEST_F(WeatherKeysMemoryTest, FailuresEndAsOurOwnSentencesAndKeepTheTypedKey)
{
    open();
    struct Case {
        WeatherSource source;
        int status;
        std::string body;
        std::string sentence;
    };
    for (const auto& c : { Case { WeatherSource::pirateWeather, 401, "{}", kRefused },
             Case { WeatherSource::weatherAPI, 400, "{}", kRefused },
             Case { WeatherSource::visualCrossing, 403, "{}", kRefused },
             Case { WeatherSource::pirateWeather, 400, "{}", "The forecast request failed (HTTP 400)." },
             Case { WeatherSource::visualCrossing, 400, "{}", "The forecast request failed (HTTP 400)." },
             Case { WeatherSource::weatherAPI, 429, "{}",
                 "This key's free allowance is used up for now. Other forecasts continue." },
             // A body the reader refuses: its own text would quote the body, the sentence does not.
             Case { WeatherSource::pirateWeather, 200, std::string("{\"secret\": ") + kKey,
                 "Response changed or could not be read (weather JSON)." } }) {
        status = c.status;
        body = c.body;
        type(c.source, kKey);
        testAndWait(c.source);
        ASSERT_TRUE(pane->statusLine(c.source));
        // Compares only the beginning, cut to the expected length, so the pane may add detail
        // after the sentence.
        EXPECT_EQ(pane->statusLine(c.source)->toStdString().substr(0, c.sentence.size()), c.sentence)
            << rawValue(c.source) << " " << c.status;
        EXPECT_EQ(pane->statusLine(c.source)->indexOf(kKey), -1);
        EXPECT_FALSE(pane->isSaved(c.source));
        EXPECT_EQ(find<QLineEdit>("keyField", c.source)->text(), kKey);
    }
    // Holds over all the cases together: a failed test must not touch the store, not even to
    // remove a key.
    EXPECT_EQ(memory->calls, 0);
}

TEST_F(WeatherKeysMemoryTest, ATransportFailureShowsOurSentenceAndARefusedSaveTheKeyrings)
{
    open();
    // A port where nothing listens: the request fails before any answer.
    const auto source = WeatherSource::pirateWeather;
    // A copy of the working options with one host's connection redirected, so the other settings
    // stay the same.
    auto closed = server.clientOptions(hosts());
    closed.connectTo["api.pirateweather.net"] = "127.0.0.1:1";
    m_store->keyTests().setTransport(std::make_shared<BoundedHTTP>(closed), {});
    type(source, kKey);
    testAndWait(source);
    EXPECT_EQ(pane->statusLine(source), "The weather service could not be reached.");

    m_store->keyTests().setTransport(std::make_shared<BoundedHTTP>(server.clientOptions(hosts())), {});
    // The server now answers with a good forecast, so the save is the one step that can fail. The
    // key isn't typed again: that the button still works shows the field kept it after the first
    // failure.
    memory->refuse = true;
    testAndWait(source);
    EXPECT_EQ(pane->statusLine(source), "refused");
    EXPECT_FALSE(pane->isSaved(source));
    EXPECT_EQ(find<QLineEdit>("keyField", source)->text(), kKey);
}

TEST_F(WeatherKeysMemoryTest, ClosingThePaneMidTestStillSavesTheKey)
{
    open();
    hold = true;
    type(WeatherSource::pirateWeather, kKey);
    testButton(WeatherSource::pirateWeather)->click();
    // Waits until the request has reached the server, so the pane is closed in the middle of a
    // test and not before it began.
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(5)));
    pane.reset();
    hold = false;
    server.releaseBodies(); // the held answer ends without a forecast: nothing saved, nothing shown
    drainEvents();

    // A test that succeeds after the pane is gone.
    open();
    type(WeatherSource::pirateWeather, kKey);
    testButton(WeatherSource::pirateWeather)->click();
    // Closed before events run, so the pane can't see the result. The save has to be carried out
    // by the store's key tests, which live on without it.
    pane.reset();
    EXPECT_TRUE(pumpUntil([&] { return WeatherKeys::hasKey(*memory, WeatherSource::pirateWeather); }));
    EXPECT_TRUE(pumpUntil([&] { return model->enabledWeatherSources().contains(WeatherSource::pirateWeather); }));
    open();
    EXPECT_TRUE(pane->isSaved(WeatherSource::pirateWeather)); // its status is the offline fetch's issue by now
}

TEST_F(WeatherKeysMemoryTest, IssuesArrivingWhileAKeyIsTypedKeepTheFieldItsTextAndTheFocus)
{
    // Seeded before open(), so the pane starts with a saved row whose status can change while
    // another row is being typed in.
    memory->items[{ "Tallyvane weather key", "pirateWeather" }] = kKey;
    open();
    ASSERT_TRUE(pane->isSaved(WeatherSource::pirateWeather));
    pane->resize(640, 900);
    pane->show();
    pane->activateWindow();
    // Focus is only given within an active window, so the checks on focusWidget() depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
    // The guarded pointer turns null if the field is deleted, which tells a kept field from a new
    // one with the same name and text.
    const QPointer<QLineEdit> field = find<QLineEdit>("keyField", WeatherSource::weatherAPI);
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClicks(field, "abcdEFGH");
    QTest::keyClick(field, Qt::Key_Left); // the text cursor stands inside the text

    // Two measures are needed: the total alone would miss a widget that was deleted and replaced
    // by a new one, since the sum stays the same.
    WidgetConstructions made(pane.get());
    const int widgets = widgetCount(*pane);
    for (int pass = 0; pass < 100; ++pass) {
        WeatherResult result; // a fetch pass publishes the issues twice: on its start and its end
        model->applyWeatherResult(result, kSydney);
        result.issues["pirateWeather"] = fmt::format("Pass {} used this key's free allowance.", pass);
        model->applyWeatherResult(result, kSydney);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(pane->findChild<QLabel*>("status.pirateWeather")->text(), "Pass 99 used this key's free allowance.");
    ASSERT_TRUE(field);
    EXPECT_EQ(QApplication::focusWidget(), field.data());
    QTest::keyClicks(field, "ijklMNOP");
    // The cursor stood between G and H, so the eight new letters land there and H stays last. A
    // status update that reset the text or moved the cursor would give another order.
    EXPECT_EQ(field->text(), "abcdEFGijklMNOPH");
    EXPECT_EQ(made.count(), 0);
    EXPECT_EQ(widgetCount(*pane), widgets);

    // A change of the pane's structure (another source's test ends) makes its rows anew, and the
    // field being typed in comes back with its text, its cursor and the focus.
    type(WeatherSource::visualCrossing, QString(kKey));
    field->setFocus();
    // 15 here, after the seven letters before the old cursor and the eight typed since, one short
    // of the end. A restored field that put its cursor at the end would give 16.
    const int cursor = field->cursorPosition();
    testButton(WeatherSource::visualCrossing)->click();
    ASSERT_TRUE(pumpUntil([&] { return !pane->testing(); }));
    // Searched for again because the field held so far may have gone with the old rows.
    auto* again = find<QLineEdit>("keyField", WeatherSource::weatherAPI);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), again);
    EXPECT_EQ(again->text(), "abcdEFGijklMNOPH");
    EXPECT_EQ(again->cursorPosition(), cursor);
}

// The clock is moved by hand through the window: at 29 minutes the key is offered, and one minute
// later, at exactly 30, it no longer is, so the limit itself lies outside.
TEST_F(WeatherKeysMemoryTest, TheClipboardIsOfferedOnlyWithin30MinutesOfSigningUp)
{
    OpenedLinks links;
    open();
    auto* clipboard = QApplication::clipboard();
    clipboard->setText(QString("  %1\n").arg(kKey));
    pane->checkClipboard();
    EXPECT_EQ(pane->offeredSource(), std::nullopt); // no sign-up yet

    find<QPushButton>("signUp", WeatherSource::weatherAPI)->click();
    ASSERT_EQ(links.urls.size(), 1);
    EXPECT_EQ(links.urls[0].scheme(), "https");
    EXPECT_EQ(links.urls[0].toString().toStdString(), KeyedWeather::signUpURL(WeatherSource::weatherAPI));
    clock.set(clock.now() + Seconds(29 * 60));
    pane->checkClipboard();
    EXPECT_EQ(pane->offeredSource(), WeatherSource::weatherAPI);
    ASSERT_NE(pane->findChild<QPushButton*>("notNow"), nullptr);
    pane->findChild<QPushButton*>("notNow")->click();
    EXPECT_EQ(pane->offeredSource(), std::nullopt);
    // "Not now" drops the current offer without remembering the key, so the next check with the
    // same clipboard offers it again.
    pane->checkClipboard();
    EXPECT_EQ(pane->offeredSource(), WeatherSource::weatherAPI);
    pane->dismissCopiedKey();

    // None of these could be a key: the first has characters a key can't contain, the second has
    // spaces, the third is one character short and the last is empty.
    for (const QString& text :
        { QString("https://www.weatherapi.com/my/"), QString("Your key is below."), QString(15, 'k'), QString() }) {
        clipboard->setText(text);
        pane->checkClipboard();
        EXPECT_EQ(pane->offeredSource(), std::nullopt) << text.toStdString();
    }
    clipboard->setText(kKey);
    clock.set(clock.now() + Seconds(60));
    pane->checkClipboard();
    EXPECT_EQ(pane->offeredSource(), std::nullopt); // 30 minutes have passed

    // The offer names the provider whose page was opened last; "Use key" tests the trimmed key.
    find<QPushButton>("signUp", WeatherSource::weatherAPI)->click();
    find<QPushButton>("signUp", WeatherSource::visualCrossing)->click();
    pane->checkClipboard();
    EXPECT_EQ(pane->offeredSource(), WeatherSource::visualCrossing);
    // The sample must come from the provider on offer, and the clock must stand at its moment, or
    // its forecast would not be current. This sets the clock back about two years, which is done
    // after the offer is up so that the 30-minute check isn't affected.
    body = pagefixtures::sample("visualcrossing_bordils.json");
    clock.set(kVisualCrossingNow);
    pane->findChild<QPushButton*>("useCopiedKey")->click();
    EXPECT_EQ(pane->offeredSource(), std::nullopt);
    EXPECT_EQ(pane->testing(), WeatherSource::visualCrossing);
    ASSERT_TRUE(pumpUntil([&] { return !pane->testing(); }));
    EXPECT_TRUE(pane->isSaved(WeatherSource::visualCrossing));
    EXPECT_EQ(memory->items.at({ "Tallyvane weather key", "visualCrossing" }), kKey);
    // A source with a saved key is never offered.
    clock.set(clock.now() + Seconds(60));
    find<QPushButton>("signUp", WeatherSource::weatherAPI)->click();
    pane->dismissCopiedKey();
    EXPECT_TRUE(pane->isSaved(WeatherSource::visualCrossing));
    // The clipboard is shared by the whole application, so a key left there could be offered in a
    // later test.
    clipboard->clear();
}

// The pane against a fresh gnome-keyring on a private session bus (run-with-keyring.sh): test,
// save and remove, and the key never lands in a file of ours.
class WeatherKeysKeyring : public WeatherKeysTest {
protected:
    // An unset variable gives a null pointer, from which a std::string must not be built, so it
    // becomes an empty mode and both keyring tests skip. The harness's key store is left as it is.
    void SetUp() override
    {
        const char* mode = std::getenv("TALLYVANE_TEST_KEYRING");
        m_mode = mode ? mode : "";
        WeatherKeysTest::SetUp();
    }
    // Every file under the test's home, data and config folders that holds the key.
    std::vector<std::string> filesHoldingKey(const std::string& key) const
    {
        std::vector<std::string> found;
        // Reads each regular file whole and in binary, so the key is found wherever it stands, and
        // returns paths so that a failed comparison prints the files concerned.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root())) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string bytes { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
            if (bytes.find(key) != std::string::npos)
                found.push_back(entry.path().string());
        }
        return found;
    }
    std::string m_mode;
};

TEST_F(WeatherKeysKeyring, TestSaveAndRemoveThroughTheKeyring)
{
    if (m_mode != "running")
        GTEST_SKIP() << "needs the private keyring of run-with-keyring.sh";
    // Differs from the key of the other tests, so a hit in a file can be traced to this one.
    const std::string key = "keyring-test-key-5f2c9a";
    open();
    const auto source = WeatherSource::pirateWeather;
    type(source, QString::fromStdString(key));
    testAndWait(source);
    EXPECT_EQ(pane->statusLine(source), "Working. 48 hours of forecast received.");
    ASSERT_TRUE(pane->isSaved(source));
    ASSERT_TRUE(pumpUntil([&] { return model->enabledWeatherSources().contains(source); }));
    auto keyring = model->weatherKeys();
    EXPECT_EQ(WeatherKeys::key(*keyring, source), key);
    // Pending forecast writes must be on disk before the search, or a file holding the key could
    // appear after it.
    model->flushForecastWrites();
    EXPECT_EQ(filesHoldingKey(key), std::vector<std::string> {});

    // A new pane reads the saved key from the keyring.
    open();
    EXPECT_TRUE(pane->isSaved(source));
    EXPECT_NE(pane->statusValue(source), "No key");
    find<QPushButton>("removeKey", source)->click();
    EXPECT_TRUE(pumpUntil([&] { return !model->enabledWeatherSources().contains(source); }));
    // Asks the keyring itself, since the model dropping the source doesn't prove the item was
    // deleted.
    EXPECT_FALSE(WeatherKeys::hasKey(*keyring, source));
    EXPECT_EQ(filesHoldingKey(key), std::vector<std::string> {});
}

// The provider accepts the key here and only the save fails, so the typed text is the one copy the
// user has and must stay in the field.
TEST_F(WeatherKeysKeyring, WithoutAKeyringTheSaveSaysWhyAndKeepsTheKeyTyped)
{
    if (m_mode != "absent")
        GTEST_SKIP() << "needs the keyring-less bus of run-with-keyring.sh";
    open();
    const auto source = WeatherSource::pirateWeather;
    type(source, kKey);
    testAndWait(source);
    ASSERT_TRUE(pane->statusLine(source));
    EXPECT_TRUE(pane->statusLine(source)->startsWith("No keyring is available"))
        << pane->statusLine(source)->toStdString();
    EXPECT_FALSE(pane->isSaved(source));
    EXPECT_EQ(find<QLineEdit>("keyField", source)->text(), kKey);
    EXPECT_EQ(filesHoldingKey(kKey), std::vector<std::string> {});
}

} // namespace weather_keys_settings_tests
} // namespace tallyvane

#include "WeatherKeysSettingsTests.moc"
