/*
 * Gets one usage reading for a model kind by trying that kind's sources in turn. Each reader is a
 * coroutine that copies what a blocking call needs into a function object, runs it on the workers,
 * then looks the model up again and gives up as cancelled if it is gone. A source's failure is
 * either returned at once or remembered while the next source is tried. The results keep apart
 * when the figures were current at the source, when they were obtained and whether they are
 * confirmed.
 */
#include "Tallyvane/Model/ModelReader.h"

#include "MeterCore/AppFiles.h"
#include "MeterCore/MeterError.h"
#include "ModelsCore/AccountAnalysisParser.h"
#include "ModelsCore/ClaudeStatusLine.h"
#include "ModelsCore/ClaudeUsage.h"
#include "ModelsCore/CodexUsage.h"
#include "ModelsCore/SessionCookiePolicy.h"
#include "ModelsCore/UserFolders.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/GeminiSessionStore.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Model/ModelWindows.h"

namespace tallyvane {

namespace {

using Outcome = WorkResult<ModelReading>;

// In seconds, 15 minutes: a snapshot aged 899 s is returned as confirmed, while one aged 900 s is
// already stale.
constexpr double kFreshSnapshotSeconds = 900;

// An exception pointer picks this plain overload and is passed on as it stands. The template below
// would wrap the pointer itself in a new exception and hide its type from later handlers.
Outcome fail(std::exception_ptr error)
{
    return Outcome::failure(std::move(error));
}
template <class E> Outcome fail(const E& error)
{
    return Outcome::failure(std::make_exception_ptr(error));
}

// A Claude Code reply: `observed` moves on only when the server confirmed the figures.
ModelReading fromClaudeTool(const ClaudeReading& reply, const AppModel& model, const std::string& kind, Date now)
{
    // An unconfirmed reply keeps the time stored with the kind's previous reading, or none when
    // there is none. If that was 10:00 and an unconfirmed reply comes at 10:30, the result is
    // observed at 10:00 but read at 10:30.
    std::optional<Date> observed = now;
    if (!reply.serverConfirmed) {
        const auto& readings = model.state().modelReadings;
        const auto previous = readings.find(kind);
        observed = previous == readings.end() ? std::nullopt : previous->second.observed;
    }
    return { ModelWindows::fromClaude(reply.windows), observed, now, reply.serverConfirmed };
}

// The tool's two commands run apart: what the status check says holds even when the usage read
// that follows it fails.
struct ClaudeStatusCall {
    std::shared_ptr<ClaudeClient> client;
    std::filesystem::path folder;
    bool operator()(std::stop_token stop) const { return client->status(folder, stop); }
};

struct ClaudeUsageCall {
    std::shared_ptr<ClaudeClient> client;
    std::filesystem::path folder;
    ClaudeReading operator()(std::stop_token stop) const
    {
        // The stop may come while the call is still waiting for a worker, so it is tested before
        // the client is asked for anything.
        if (stop.stop_requested())
            throw Cancelled();
        return client->usage(folder, stop);
    }
};

QCoro::Task<Outcome> readClaudeAccount(LoopGuard<AppModel> guard, std::string kind)
{
    AppModel* model = guard.live();
    const auto account = ModelKind { kind }.claudeAccount();
    // The account must be both registered for this kind and in the list of accounts found, because
    // the folder comes from the second list. If either lacks it, the read ends with the message
    // below.
    std::optional<ClaudeAccount> found;
    for (const auto& candidate : model->state().claudeAccountsFound)
        if (account && candidate.id == account->id)
            found = candidate;
    if (!found)
        co_return fail(MeterError::unavailable("This Claude account is no longer on this computer."));
    ClaudeStatusCall status { model->claudeAccountClient(kind), found->folder };
    auto signedIn = co_await model->workers().run(guard.stop(), status);
    if (!(model = guard.live()))
        co_return Outcome::cancelled();
    if (!signedIn.ok())
        co_return fail(signedIn.error());
    // Reached only when the status check gave an answer. A check that failed says nothing about
    // the sign-in, so it leaves the mark as it was.
    model->setClaudeAccountNeedsSignIn(kind, !signedIn.value());
    if (!signedIn.value())
        co_return fail(MeterError::unavailable("This account isn't signed in to Claude Code."));
    ClaudeUsageCall usage { status.client, status.folder };
    auto reply = co_await model->workers().run(guard.stop(), usage);
    if (!(model = guard.live()))
        co_return Outcome::cancelled();
    if (!reply.ok())
        co_return fail(reply.error());
    co_return Outcome::success(fromClaudeTool(reply.value(), *model, kind, model->clock().now()));
}

// Replaces the Claude product breakdown with the one the reply carried, or says why it could not.
void takeClaudeProducts(AppModel& model, const ClaudeClient& client, bool serverConfirmed, Date now)
{
    // No metadata means nothing new to say, so the stored breakdown and message both stay.
    const auto metadata = client.analysisMetadata();
    if (!metadata)
        return;
    // Works on a copy. If the parser throws, the assignment of claudeProducts never happens, so
    // the old breakdown stays and only the message changes.
    auto analysis = model.state().accountAnalysis;
    try {
        analysis.claudeProducts = AccountAnalysisParser::claudeProductActivity(*metadata, serverConfirmed, now);
        analysis.claudeMessage.reset();
    } catch (const std::exception&) {
        analysis.claudeMessage = "Claude\u2019s product breakdown could not be validated. Any retained breakdown keeps "
                                 "its original timestamp.";
    }
    model.setAccountAnalysis(std::move(analysis));
}

QCoro::Task<Outcome> readOwnClaudeSession(LoopGuard<AppModel> guard)
{
    AppModel* model = guard.live();
    std::filesystem::path folder;
    try {
        folder = AppFiles::folder("models/claude");
    } catch (const std::exception&) {
        co_return fail(MeterError::unavailable("Tallyvane's Claude Code folder could not be made."));
    }
    ClaudeStatusCall status { model->claude(), folder };
    auto signedIn = co_await model->workers().run(guard.stop(), status);
    if (!(model = guard.live()))
        co_return Outcome::cancelled();
    if (!signedIn.ok())
        co_return fail(signedIn.error());
    if (!signedIn.value()) {
        // Makes later Claude reads skip this source until the flag is set again.
        model->setClaudeOwnSession(false);
        co_return fail(MeterError::unavailable(
            "Tallyvane's Claude Code sign-in has ended. Sign in again in Settings \u2192 Accounts."));
    }
    ClaudeUsageCall usage { status.client, folder };
    auto result = co_await model->workers().run(guard.stop(), usage);
    if (!(model = guard.live()))
        co_return Outcome::cancelled();
    if (!result.ok())
        co_return fail(result.error());
    const auto& reply = result.value();
    const Date now = model->clock().now();
    // The breakdown and the reading share one time, and the breakdown is stored before the reading
    // is handed back.
    takeClaudeProducts(*model, *model->claude(), reply.serverConfirmed, now);
    co_return Outcome::success(fromClaudeTool(reply, *model, "claude", now));
}

QCoro::Task<Outcome> readClaude(LoopGuard<AppModel> guard)
{
    AppModel* model = guard.live();
    // Holds the failure of the source tried last: one from the program's own session replaces one
    // from the live check. It is reported only if no snapshot can stand in.
    std::exception_ptr lastError;
    Date now = model->clock().now();
    if (model->claudeLiveCheck() && now >= model->claudeLiveNotBefore()) {
        // Set before the wait, so another read that starts while this one is under way does not
        // ask the server again.
        model->setClaudeLiveNotBefore(now + Seconds(300));
        // Everything the worker uses is captured by value here, because the model may be gone
        // while the call runs.
        auto fetch = [http = model->claudeHTTP(), hosts = model->modelServices().hosts, now](std::stop_token stop) {
            return ClaudeUsage::fetch(*http, hosts, now, UserFolders::home(), stop);
        };
        auto live = co_await model->workers().run(guard.stop(), fetch);
        if (!(model = guard.live()))
            co_return Outcome::cancelled();
        // Taken again so that the reading and the waiting times below count from the reply, not
        // from the request.
        now = model->clock().now();
        if (live.ok())
            co_return Outcome::success({ ModelWindows::fromClaude(live.value()), now, now, true });
        lastError = live.error();
        try {
            std::rethrow_exception(lastError);
        } catch (const ClaudeUsage::Failure& failure) {
            // A rate limit waits at least 900 s and longer if the server asks: a retry time 1200 s
            // ahead gives 1200 s, while one 60 s ahead, or none, gives 900 s. An expired sign-in
            // waits 1800 s.
            if (failure.kind() == ClaudeUsage::Failure::Kind::rateLimited)
                model->setClaudeLiveNotBefore(std::max(now + Seconds(900), failure.retryAt().value_or(Date {})));
            else if (failure.kind() == ClaudeUsage::Failure::Kind::expired)
                model->setClaudeLiveNotBefore(now + Seconds(1800));
        } catch (...) {
            // Any other failure waits the ordinary 300 s.
        }
    }

    auto readSnapshot = [](std::stop_token) { return ClaudeUsage::statusLineReading(); };
    auto snapshotResult = co_await model->workers().run(guard.stop(), readSnapshot);
    if (!(model = guard.live()))
        co_return Outcome::cancelled();
    now = model->clock().now();
    // A snapshot that could not be read is treated like one that does not exist, and its error is
    // not kept.
    const auto snapshot = snapshotResult.ok() ? snapshotResult.value() : std::nullopt;
    if (snapshot && (now - snapshot->second).count() < kFreshSnapshotSeconds)
        co_return Outcome::success({ ModelWindows::fromClaude(snapshot->first), snapshot->second, now, true });

    if (model->claudeOwnSession()) {
        auto own = co_await readOwnClaudeSession(guard);
        if (!(model = guard.live()))
            co_return Outcome::cancelled();
        if (own.ok())
            co_return own;
        lastError = own.error();
    }
    // The program's own session may have taken a while, so the time is taken afresh. The old
    // snapshot then goes out unconfirmed, with its own time as observed, even if lastError is set.
    now = model->clock().now();
    if (snapshot)
        co_return Outcome::success({ ModelWindows::fromClaude(snapshot->first), snapshot->second, now, false });
    if (lastError)
        co_return fail(lastError);
    auto installed = [](std::stop_token) { return ClaudeStatusLine::isInstalled(); };
    auto isInstalled = co_await model->workers().run(guard.stop(), installed);
    if (!guard.live())
        co_return Outcome::cancelled();
    // A failed installation check counts as not installed and gives the second sentence.
    co_return fail(MeterError::unavailable(isInstalled.ok() && isInstalled.value()
            ? "Waiting for Claude Code. Its next reply will update the meter."
            : "Choose a Claude source in Settings \u2192 Accounts."));
}

QCoro::Task<Outcome> readCodex(LoopGuard<AppModel> guard)
{
    AppModel* model = guard.live();
    // Taken once, so the live fetch and the log fallback look in the same folder.
    const auto home = CodexUsage::home();
    auto fetch = [http = model->chatGPTHTTP(), hosts = model->modelServices().hosts, now = model->clock().now(), home](
                     std::stop_token stop) { return CodexUsage::fetch(home, *http, hosts, now, stop); };
    auto live = co_await model->workers().run(guard.stop(), fetch);
    if (!(model = guard.live()))
        co_return Outcome::cancelled();
    Date now = model->clock().now();
    if (live.ok())
        co_return Outcome::success({ ModelWindows::fromCodex(live.value()), now, now, true });
    try {
        std::rethrow_exception(live.error());
    } catch (const CodexUsage::Failure& failure) {
        // These two failures are final: the logs are not read, and the user sees the sign-in
        // problem instead of older figures.
        if (failure.kind() == CodexUsage::Failure::Kind::notSignedIn
            || failure.kind() == CodexUsage::Failure::Kind::apiKeyOnly)
            co_return fail(live.error());
    } catch (const Cancelled&) {
        // Without this handler a cancelled fetch would fall into the one below and start reading
        // the logs.
        co_return fail(live.error());
    } catch (...) {
        // Every other failure falls back to the session logs.
    }
    auto readLogs = [home, now](std::stop_token) { return CodexUsage::sessionLogReading(home, now); };
    auto logs = co_await model->workers().run(guard.stop(), readLogs);
    if (!(model = guard.live()))
        co_return Outcome::cancelled();
    // Figures from the logs carry the log's own time as observed and are never marked confirmed.
    if (logs.ok() && logs.value())
        co_return Outcome::success(
            { ModelWindows::fromCodex(logs.value()->first), logs.value()->second, model->clock().now(), false });
    // When the logs give nothing either, the live error is the one reported, even if reading the
    // logs failed too.
    co_return fail(live.error());
}

QCoro::Task<Outcome> readGemini(LoopGuard<AppModel> guard)
{
    AppModel* model = guard.live();
    auto probe = [session = model->geminiStore(), client = model->gemini(),
                     domain = model->modelServices().hosts.googleCookieDomain,
                     now = model->clock().now()](std::stop_token stop) {
        // The cookies are read inside the worker's call, so access to the store does not hold up
        // the main thread.
        const auto header = SessionCookiePolicy::cookieHeader(session->cookies(), now, domain);
        return client->probe(header, stop);
    };
    auto result = co_await model->workers().run(guard.stop(), probe);
    if (!(model = guard.live()))
        co_return Outcome::cancelled();
    if (!result.ok())
        co_return fail(result.error());
    // Checked once before the first write, then every rotated cookie is written: a write-back that
    // stopped half-way would leave a session the next probe cannot use.
    if (!model->state().settings.models.collect)
        co_return Outcome::cancelled();
    // The rotated cookies and the time are copied before the work is handed over, so the worker
    // needs nothing from the model.
    auto writeBack = [session = model->geminiStore(), cookies = model->gemini()->rotatedCookies(),
                         now = model->clock().now()](std::stop_token) {
        for (const auto& cookie : cookies) {
            // Servers delete a cookie by sending it with a past expiry, so one that expires at or
            // before now is removed. A cookie without an expiry is stored.
            if (cookie.expires && *cookie.expires <= now)
                session->remove(cookie);
            else
                session->set(cookie);
        }
    };
    // The call ignores the stop: once begun, the write-back finishes, though a closing model no
    // longer waits for it.
    auto written = co_await model->workers().run(guard.stop(), writeBack);
    if (!(model = guard.live()))
        co_return Outcome::cancelled();
    // A failed write-back fails the whole read, even though the probe itself brought figures.
    if (!written.ok())
        co_return fail(written.error());
    const auto& reading = result.value();
    co_return Outcome::success(
        { ModelWindows::fromGemini(reading.windows), reading.observed, model->clock().now(), true });
}

} // namespace

QCoro::Task<WorkResult<ModelReading>> readModel(LoopGuard<AppModel> guard, std::string kind)
{
    // The readers use their first guard.live() without a null test. They rely on this check, so no
    // wait may come between it and the calls below.
    if (!guard.live())
        co_return Outcome::cancelled();
    if (kind.starts_with("claude."))
        co_return co_await readClaudeAccount(guard, kind);
    if (kind == "codex")
        co_return co_await readCodex(guard);
    if (kind == "claude")
        co_return co_await readClaude(guard);
    // Any text not matched above ends up here, so a mistyped kind would be read as Gemini.
    co_return co_await readGemini(guard);
}

} // namespace tallyvane
