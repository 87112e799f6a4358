// The central model's provider switches, account detection, sign-in and sign-out.
#include <algorithm>
#include <filesystem>

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <nlohmann/json.hpp>

#include "MeterCore/AppFiles.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "ModelsCore/ClaudeStatusLine.h"
#include "ModelsCore/CodexQuota.h"
#include "ModelsCore/CodexUsage.h"
#include "ModelsCore/InstalledTools.h"
#include "ModelsCore/UserFolders.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/GeminiSessionStore.h"
#include "Tallyvane/Model/MainThread.h"
#include "Tallyvane/Model/ModelErrors.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Model/ModelReader.h"
#include "Tallyvane/Model/SignInPages.h"

namespace tallyvane {

namespace {

// Keeps track of which model providers are connected and drives signing in to and out of Codex,
// Claude, extra Claude accounts and Gemini. AppModel methods change preferences and published
// state at once, then hand slow work to coroutines that run blocking client calls on workers.
// After each wait those coroutines fetch the model again from their guard and stop if it gives
// none; kindGuard also ties the guard to the epoch a kind had when the guard was made. A finished
// sign-in updates the connected set first and then starts the kind's model task. Connection state
// must be changed before accounts are rediscovered or saved, since both steps read it.
LoopGuard<AppModel> kindGuard(std::stop_token stop, AppModel* model, const std::string& kind)
{
    return LoopGuard<AppModel>(std::move(stop), model, model->modelEpoch().current(kind),
        [kind](const AppModel& owner) { return owner.modelEpoch().current(kind); });
}

// Turns a failure to make the folder into nullopt, so callers choose what it means: sign-in stops
// with a message, while sign-out skips the logout call and still detects accounts again.
std::optional<std::filesystem::path> ownClaudeFolder()
{
    try {
        return AppFiles::folder("models/claude");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const MeterError kNoClaudeFolder = MeterError::unavailable("Tallyvane's Claude Code folder could not be made.");

// Runs login and then a status query, both on workers, and counts the sign-in as done only when
// status returns true. Every failing path after the folder check meets at the end, where busy is
// cleared and one error sentence is shown.
QCoro::Task<> runClaudeSignIn(LoopGuard<AppModel> guard)
{
    AppModel* model = guard.live();
    const auto folder = ownClaudeFolder();
    if (!folder) {
        model->setModelBusy("claude", false);
        model->setModelMessage("claude", kNoClaudeFolder.sentence());
        co_return;
    }
    // The lambda holds the client and its own copy of the folder, not the model, because the model
    // may be gone while the worker is still running.
    auto login = [client = model->claude(), home = *folder](std::stop_token stop) { client->login(home, stop); };
    auto loggedIn = co_await model->workers().run(guard.stop(), login);
    if (!(model = guard.live()))
        co_return;
    std::exception_ptr error = loggedIn.ok() ? nullptr : loggedIn.error();
    if (!error) {
        auto status
            = [client = model->claude(), home = *folder](std::stop_token stop) { return client->status(home, stop); };
        auto signedIn = co_await model->workers().run(guard.stop(), status);
        if (!(model = guard.live()))
            co_return;
        // Two things are tested: that the status call worked, and that its answer was yes. A login
        // that ended without error but left no session fails here.
        if (signedIn.ok() && signedIn.value()) {
            // Set before detectAccounts, which reads this flag back when it decides whether Claude
            // is connected.
            model->setClaudeOwnSession(true);
            model->setModelBusy("claude", false);
            model->setModelMessage("claude", "Signed in.");
            // Passing false keeps detection from starting its own "detected" task just before the
            // "signIn" task below.
            model->detectAccounts(false);
            // Replaces this sign-in in the kind's slot; nothing follows here.
            model->startModelTask("claude", false, "signIn");
            co_return;
        }
        // A status call that worked but answered false has no error of its own, so one is made
        // here; a status call that failed passes its error on.
        error = signedIn.ok() ? std::make_exception_ptr(MeterError::unavailable("Claude sign-in did not complete."))
                              : signedIn.error();
    }
    model->setModelBusy("claude", false);
    model->setModelMessage("claude", ModelErrors::sentence(error));
}

// Logs out of the app's own Claude folder, then works out the connection again whatever the logout
// returned. Claude can stay connected afterwards through Live check or the status line, and in
// that case a new task is started for it.
QCoro::Task<> runClaudeSignOut(LoopGuard<AppModel> guard)
{
    AppModel* model = guard.live();
    if (!model)
        co_return;
    if (const auto folder = ownClaudeFolder()) {
        auto logout = [client = model->claude(), home = *folder](std::stop_token stop) { client->logout(home, stop); };
        co_await model->workers().run(guard.stop(), logout);
        if (!(model = guard.live()))
            co_return;
    }
    model->detectAccounts(false);
    if (model->state().connected.contains("claude"))
        model->startModelTask("claude", false, "settings");
}

// Kind and folder are taken by value so that the coroutine frame owns them; the caller's
// references may be gone once the coroutine suspends.
QCoro::Task<> runClaudeAccountSignIn(LoopGuard<AppModel> guard, std::string kind, std::filesystem::path folder)
{
    AppModel* model = guard.live();
    auto login
        = [client = model->claudeAccountClient(kind), folder](std::stop_token stop) { client->login(folder, stop); };
    auto loggedIn = co_await model->workers().run(guard.stop(), login);
    if (!(model = guard.live()))
        co_return;
    // Cleared before the result is examined, so success and failure both leave the kind not busy.
    model->setModelBusy(kind, false);
    if (!loggedIn.ok()) {
        model->setModelMessage(kind, ModelErrors::sentence(loggedIn.error()));
        co_return;
    }
    // An empty URL is the signal that removes this account's pending sign-in page from the
    // published state.
    model->receiveClaudeLoginURL(kind, {});
    model->discoverClaudeAccounts();
    model->startModelTask(kind, false, "signIn");
}

QCoro::Task<> runGeminiDisconnect(LoopGuard<AppModel> guard)
{
    AppModel* model = guard.live();
    if (!model)
        co_return;
    // The sign-in window's process ends first: it writes its profile out while closing and may
    // still report cookies, neither of which may land after the clear.
    if (model->onEndGeminiSignIn) {
        // QPromise can be moved but not copied, so a shared_ptr lets the callback and this
        // coroutine both hold it. The future is taken before the callback is handed over, so a
        // callback that finishes at once still completes the wait.
        auto ended = std::make_shared<QPromise<void>>();
        ended->start();
        auto future = ended->future();
        model->onEndGeminiSignIn([ended] { ended->finish(); });
        co_await future;
        if (!(model = guard.live()))
            co_return;
    }
    auto forget = [session = model->geminiStore()](std::stop_token) {
        session->clear();
        std::error_code ignored;
        // The error_code overload reports a file system error through its argument instead of
        // throwing, so a folder that can't be removed does not fail the task.
        std::filesystem::remove_all(AppFiles::baseURL() / SignInPages::kGeminiProfileFolder, ignored);
    };
    // The call ignores the stop and runs to its end (a half-cleared session would sign the next
    // window in again); the loop's stop only lets a closing model end the loop without waiting.
    co_await model->workers().run(guard.stop(), forget);
}

// Proves a new Gemini session by taking a reading with it. Nothing is published, connected or
// saved until that reading succeeds, so a failed attempt leaves the earlier state as it was.
QCoro::Task<WorkResult<std::monostate>> runGeminiCompletion(LoopGuard<AppModel> guard)
{
    using Outcome = WorkResult<std::monostate>;
    AppModel* model = guard.live();
    if (!model || !model->state().settings.models.collect)
        co_return Outcome::failure(std::make_exception_ptr(MeterError::cancelled()));
    auto reading = co_await readModel(guard, "gemini");
    // Collection is checked a second time because the user can turn it off while the reading is
    // under way.
    if (!(model = guard.live()) || !model->state().settings.models.collect)
        co_return Outcome::cancelled();
    if (!reading.ok())
        co_return Outcome::failure(reading.error());
    model->publishReading("gemini", reading.value());
    model->setConnected("gemini", true);
    model->saveConnectedAccounts();
    model->saveModelReadings();
    model->setModelMessage("gemini", "Updated automatically");
    model->startModelTask("gemini", true, "signIn");
    co_return Outcome::success({});
}

// Why Codex is not connected: without the Codex CLI there is no sign-in to make.
std::string codexSignInMissing()
{
    if (!InstalledTools::locate(InstalledTools::Tool::codex, UserFolders::home()))
        return CodexFailure::helperMissing().what();
    return CodexUsage::Failure::notSignedIn().what();
}

} // namespace

bool AppModel::claudeLiveCheck() const
{
    return m_services.defaults.boolean("claude.liveCheck").value_or(false);
}

// The preference is written first because detectAccounts reads it back. Turning it off with no
// status line and no own session therefore drops "claude" from the connected set.
void AppModel::setClaudeLiveCheck(bool on)
{
    m_services.defaults.set("claude.liveCheck", { on });
    m_claudeLiveNotBefore = dateFromUnixSeconds(-62'135'596'800.0);
    // The flag lives in the defaults and not in m_state, so its change is announced by hand.
    emit changed(AppModelField::connected);
    detectAccounts(true);
    refreshModel("claude");
}

bool AppModel::claudeOwnSession() const
{
    return m_services.defaults.boolean("claude.ownSession").value_or(false);
}

void AppModel::setClaudeOwnSession(bool on)
{
    m_services.defaults.set("claude.ownSession", { on });
    emit changed(AppModelField::connected);
}

// Detection runs after a MeterError too, and it asks isInstalled again, so the connected state
// follows what is really installed and not what was requested.
void AppModel::setClaudeStatusLine(bool on)
{
    try {
        if (on)
            ClaudeStatusLine::install();
        else
            ClaudeStatusLine::remove();
        setModelMessage("claude",
            on ? "Status line added. Claude Code's next reply will update the meter." : "Status line removed.");
    } catch (const MeterError& error) {
        setModelMessage("claude", "Couldn't change Claude Code's settings: " + error.sentence());
    }
    emit changed(AppModelField::connected);
    detectAccounts(true);
}

void AppModel::setClaudeAccountNeedsSignIn(const std::string& kind, bool needs)
{
    publishMember(AppModelField::claudeAccountsNeedingSignIn, m_state.claudeAccountsNeedingSignIn, kind, needs);
}

void AppModel::setProviderEnabled(const std::string& kind, bool enabled)
{
    // The kind becomes part of the key: "codex" is stored under "provider.codex.enabled".
    m_services.defaults.set("provider." + kind + ".enabled", { enabled });
    applyPreferences();
    emit m_services.events.meterPresentationChanged();
}

// Acts only on kinds whose switch differs from the value remembered last time. A kind with no
// remembered value counts as changed: on the first call an enabled, connected "codex" is
// cancelled, recorded and started if collection is on; a second call with the same switch skips
// it, so its running task is left alone.
void AppModel::applyProviderPreferences()
{
    for (const auto& kind : ModelKind::all()) {
        const auto& text = kind.rawValue;
        const bool enabled = isProviderEnabled(text);
        const auto previous = m_previousProviderPreferences.find(text);
        if (previous != m_previousProviderPreferences.end() && previous->second == enabled)
            continue;
        cancelModelTask(text);
        m_previousProviderPreferences[text] = enabled;
        if (enabled && m_state.settings.models.collect && m_state.connected.contains(text))
            startModelTask(text, false, "settings");
    }
}

void AppModel::setConnected(const std::string& kind, bool connected)
{
    publishMember(AppModelField::connected, m_state.connected, kind, connected);
}

// Works out the connection for "codex" and "claude" from what is on this machine; Gemini and the
// "claude.<id>" accounts are not touched. A kind no longer found is removed from the set. With
// startNew, a task starts only for a kind that was absent before and is now found, enabled and
// allowed by collection.
void AppModel::detectAccounts(bool startNew)
{
    bool codexFound = false;
    try {
        // Called only to see whether it throws; the credentials themselves are not used.
        CodexUsage::credentials(CodexUsage::home());
        codexFound = true;
    } catch (const std::exception&) {
        // Not signed in, an API key only, or an unreadable file: not found.
    }
    const bool claudeFound = claudeLiveCheck() || ClaudeStatusLine::isInstalled() || claudeOwnSession();
    for (const auto& [kind, found] :
        { std::pair<std::string, bool> { "codex", codexFound }, { "claude", claudeFound } }) {
        // Must be read before setConnected changes the set, or a new account could not be told
        // from a known one.
        const bool before = m_state.connected.contains(kind);
        setConnected(kind, found);
        if (found && startNew && !before && m_state.settings.models.collect && isProviderEnabled(kind))
            startModelTask(kind, false, "detected");
    }
    saveConnectedAccounts();
}

// Writes the whole set each time, so a removed kind disappears from the stored list and an empty
// set is stored as an empty array.
void AppModel::saveConnectedAccounts()
{
    DefaultsValue::Array kinds;
    for (const auto& kind : m_state.connected) // a std::set: ascending by code point
        kinds.push_back({ kind });
    m_services.defaults.set("connectedAccounts", { std::move(kinds) });
}

// Checks collection first and the provider switch second, and each refusal explains itself in the
// kind's message. Gemini then goes to its sign-in window, while the other kinds are looked up
// through detectAccounts.
void AppModel::connectProvider(const std::string& kind)
{
    if (!m_state.settings.models.collect) {
        setModelMessage(kind, "Turn on Models collection to connect an account.");
        return;
    }
    if (!isProviderEnabled(kind)) {
        setModelMessage(kind,
            "Enable " + ModelKind { kind }.displayName() + " in Settings \u2192 Models \u2192 Providers to connect.");
        return;
    }
    cancelModelTask(kind);
    setModelBusy(kind, true);
    setModelMessage(kind, "Complete sign-in\u2026");
    resetAccountAnalysis(kind);
    setModelBusy(kind, false);
    // Gemini returns with the "Complete sign-in" message still showing, because its sign-in goes
    // on in the callback and ends through completeGeminiSignIn.
    if (kind == "gemini") {
        if (onGeminiSignIn)
            onGeminiSignIn();
        return;
    }
    // Removes the "Complete sign-in" text before detection, so a kind found to be connected does
    // not keep it. The map is copied, changed and passed to publish while m_state still holds the
    // old value.
    auto messages = m_state.modelMessages;
    messages.erase(kind);
    publish(AppModelField::modelMessages, m_state.modelMessages, std::move(messages));
    detectAccounts(true);
    if (m_state.connected.contains(kind))
        refreshModel(kind);
    else
        setModelMessage(kind,
            kind == "codex" ? codexSignInMissing() : "Set up the Claude Code status line or turn on Live check below.");
}

// Publishes all accounts found under the home folder but registers only the connected ones with
// ModelKind. With accounts a and b found and only "claude.a" connected, ModelKind gets a and
// claudeAccountsFound holds both. Callers must therefore update the connected set first.
void AppModel::discoverClaudeAccounts()
{
    auto found = ClaudeAccounts::discover(UserFolders::home());
    std::vector<ModelKind::Account> registered;
    for (const auto& account : found)
        if (m_state.connected.contains("claude." + account.id))
            registered.push_back({ account.id, account.label, account.email });
    ModelKind::setClaudeAccounts(std::move(registered));
    publish(AppModelField::claudeAccountsFound, m_state.claudeAccountsFound, std::move(found));
}

// Other methods and unreadable parameters are ignored. In a readable object only a boolean true
// counts as success; a missing success, false or the string "true" is reported as a failed
// sign-in.
void AppModel::handleCodexNotification(const std::string& method, const std::string& params)
{
    if (method != "account/login/completed")
        return;
    const auto document = parseWithinDepth(params);
    if (!document || !document->is_object())
        return;
    const auto success = document->find("success");
    if (success != document->end() && success->is_boolean() && success->get<bool>()) {
        completeCodexSignIn();
        return;
    }
    setModelMessage("codex", "Sign-in did not complete. Try again.");
    setModelBusy("codex", false);
}

void AppModel::completeCodexSignIn()
{
    m_modelTasks.cancel("codex");
    setConnected("codex", true);
    saveConnectedAccounts();
    setModelBusy("codex", false);
    // With no URL held, openSignInPage has nothing to open for Codex.
    m_codexLoginURL.reset();
    startModelTask("codex", false, "signIn");
}

void AppModel::signInClaude()
{
    if (!m_state.settings.models.collect || !isProviderEnabled("claude"))
        return;
    cancelModelTask("claude");
    setModelBusy("claude", true);
    setModelMessage("claude", "Complete the sign-in in your browser\u2026");
    m_modelTasks.start(
        "claude", [&](std::stop_token stop) { return runClaudeSignIn(kindGuard(std::move(stop), this, "claude")); });
}

void AppModel::signOutClaude()
{
    cancelModelTask("claude");
    // Cleared before the task starts, so that the detectAccounts call in runClaudeSignOut no
    // longer counts the own session.
    setClaudeOwnSession(false);
    // Not kept in the kind's slot: the sign-out ends even when a refresh starts meanwhile.
    m_signOutTask.start(
        [&](std::stop_token stop) { return runClaudeSignOut(LoopGuard<AppModel>(std::move(stop), this)); });
}

void AppModel::connectClaudeAccount(const ClaudeAccount& account)
{
    const std::string kind = "claude." + account.id;
    if (!m_state.settings.models.collect) {
        setModelMessage(kind, "Turn on Models collection to connect an account.");
        return;
    }
    // Comes before saveConnectedAccounts and discoverClaudeAccounts because both read the
    // connected set; called later, the account would be neither stored nor registered.
    setConnected(kind, true);
    saveConnectedAccounts();
    discoverClaudeAccounts();
    // Records the switch as already seen. Otherwise the next applyProviderPreferences would take
    // this kind as changed and cancel the task started below.
    m_previousProviderPreferences[kind] = isProviderEnabled(kind);
    cancelModelTask(kind);
    startModelTask(kind, false, "signIn");
}

// Needs an account registered with ModelKind and a folder from the last discovery. If either is
// missing it returns before cancelling anything, so a running task goes on.
void AppModel::signInClaudeAccount(const std::string& kind)
{
    const auto account = ModelKind { kind }.claudeAccount();
    if (!account)
        return;
    std::optional<std::filesystem::path> folder;
    for (const auto& found : m_state.claudeAccountsFound)
        if (found.id == account->id)
            folder = found.folder;
    if (!folder)
        return;
    cancelModelTask(kind);
    setModelBusy(kind, true);
    setModelMessage(kind, "Complete the sign-in in your browser\u2026");
    m_modelTasks.start(kind, [&](std::stop_token stop) {
        return runClaudeAccountSignIn(kindGuard(std::move(stop), this, kind), kind, *folder);
    });
}

// Keeps one client per account kind, made on first use, so later calls for that kind share it
// until disconnect erases the entry.
std::shared_ptr<ClaudeClient> AppModel::claudeAccountClient(const std::string& kind)
{
    if (const auto client = m_claudeAccountClients.find(kind); client != m_claudeAccountClients.end())
        return client->second;
    auto client = std::make_shared<ClaudeClient>(UserFolders::loginName(), m_services.models.claude);
    QPointer<AppModel> self(this);
    // The URL is passed on through MainThread::post, and self is tested inside the posted call
    // because the model may be destroyed between posting and running. QPointer becomes null when
    // that happens.
    client->onLoginURL = [self, kind](const std::string& url) {
        MainThread::post([self, kind, url] {
            if (self)
                self->receiveClaudeLoginURL(kind, url);
        });
    };
    m_claudeAccountClients[kind] = client;
    return client;
}

QCoro::Task<WorkResult<std::monostate>> AppModel::completeGeminiSignIn()
{
    // A default stop_token has no stop state, so no stop request can reach this run.
    return runGeminiCompletion(kindGuard({}, this, "gemini"));
}

// Undoes a connection in order: the task is cancelled, the kind leaves the connected set, and only
// then are accounts rediscovered and readings dropped and saved. Gemini also needs its session
// cleared, which takes a task of its own.
void AppModel::disconnect(const std::string& kind)
{
    cancelModelTask(kind);
    setConnected(kind, false);
    saveConnectedAccounts();
    if (kind.starts_with("claude.")) {
        setClaudeAccountNeedsSignIn(kind, false);
        if (const auto client = m_claudeAccountClients.find(kind); client != m_claudeAccountClients.end()) {
            // A login still running on a worker holds its own shared_ptr, so erasing the map entry
            // alone would leave that client calling back.
            client->second->onLoginURL = nullptr;
            m_claudeAccountClients.erase(client);
        }
        discoverClaudeAccounts();
    }
    resetAccountAnalysis(kind);
    auto readings = m_state.modelReadings;
    readings.erase(kind);
    publish(AppModelField::modelReadings, m_state.modelReadings, std::move(readings));
    setModelMessage(kind, "Disconnected");
    saveModelReadings();
    if (kind == "gemini")
        m_modelTasks.start(kind,
            [&](std::stop_token stop) { return runGeminiDisconnect(LoopGuard<AppModel>(std::move(stop), this)); });
}

void AppModel::cancelSignIn(const std::string& kind)
{
    cancelModelTask(kind);
    setModelMessage(kind, "Sign-in cancelled.");
}

// Opens the page again for a sign-in that is waiting. Account kinds look in the published map, the
// others in a single held URL; with nothing held, nothing happens.
void AppModel::openSignInPage(const std::string& kind)
{
    std::optional<std::string> page;
    if (kind.starts_with("claude.")) {
        if (const auto url = m_state.claudeAccountLoginURLs.find(kind); url != m_state.claudeAccountLoginURLs.end())
            page = url->second;
    } else {
        page = kind == "codex" ? m_codexLoginURL : m_claudeLoginURL;
    }
    if (page)
        openPage(*page);
}

// Takes a sign-in page for "claude" or a "claude.<id>" account, remembers it and opens it. An
// empty URL passes the host check on purpose, since for an account it means that the sign-in is
// over.
void AppModel::receiveClaudeLoginURL(const std::string& kind, const std::string& url)
{
    // The client hands on only Claude's sign-in pages; a page on any other host is not kept nor
    // opened, only shown as text so the user sees what the tool asked for.
    if (!url.empty() && !SignInPages::allowed(url, SignInHosts::claude())) {
        setModelMessage(kind, SignInPages::refusedSentence(url));
        return;
    }
    if (kind == "claude") {
        // The same URL reported twice is opened once.
        if (m_claudeLoginURL == url)
            return;
        m_claudeLoginURL = url;
        openPage(url);
        return;
    }
    if (!kind.starts_with("claude."))
        return;
    auto urls = m_state.claudeAccountLoginURLs;
    if (url.empty()) { // the sign-in completed: the page is no longer pending
        // erase returns the number of entries removed, so nothing is published when no page was
        // pending.
        if (urls.erase(kind))
            publish(AppModelField::claudeAccountLoginURLs, m_state.claudeAccountLoginURLs, std::move(urls));
        return;
    }
    if (const auto held = urls.find(kind); held != urls.end() && held->second == url)
        return;
    urls[kind] = url;
    // Published before the browser is opened, so the held URL is already there for openSignInPage.
    publish(AppModelField::claudeAccountLoginURLs, m_state.claudeAccountLoginURLs, std::move(urls));
    openPage(url);
}

void AppModel::openPage(const std::string& url)
{
    // Checked again where the browser is reached.
    if (!SignInPages::allowed(url, SignInHosts::claude()))
        return;
    // The opener may be unset, in which case the page is not opened.
    if (m_services.models.openPage)
        m_services.models.openPage(url);
}

} // namespace tallyvane
