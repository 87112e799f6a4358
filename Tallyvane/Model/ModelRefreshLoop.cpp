/*
 * Runs one provider's repeated model reading as a coroutine, and fetches the Codex daily activity
 * once per call. Both hold a LoopGuard instead of the model: after a suspension they ask
 * guard.live() again and end when it gives null, so no AppModel pointer from before a co_await is
 * used after it. Each pass of the loop reads, publishes or reports the outcome, and then sleeps
 * for a time that grows with consecutive failures. A successful Codex pass also calls
 * refreshCodexActivityIfDue with the loop's generation.
 */
#include "Tallyvane/Model/ModelRefreshLoop.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "MeterCore/AppFiles.h"
#include "MeterCore/StoredFile.h"
#include "ModelsCore/AccountAnalysisParser.h"
#include "ModelsCore/CodexUsage.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ModelErrors.h"
#include "Tallyvane/Model/ModelReader.h"
#include "Tallyvane/Model/NextTurn.h"
#include "Tallyvane/Model/RefreshIntervals.h"
#include "Tallyvane/Model/RuntimeJournal.h"

namespace tallyvane {

namespace ModelRefreshWaits {

// The jitter is added after the last cap, so a wait can pass 1,800 s by the jitter. For a kind
// starting with "claude.", an interval of 60 and one failure give 300 × 2 = 600 s plus jitter. The
// plain kind "claude" has no floor.
std::int64_t seconds(std::int64_t interval, const std::string& kind, int failures, std::int64_t jitter)
{
    constexpr std::int64_t kCap = 1'800;
    const std::int64_t floor = kind.starts_with("claude.") ? 300 : 0;
    // Capped before it is doubled, so no stored interval overflows the product.
    const std::int64_t base = std::min(std::max(interval, floor), kCap);
    // The clamp stops the growth at eight times the base, and keeps the shift in range for any
    // failure count.
    const std::int64_t factor = std::int64_t { 1 } << std::clamp(failures, 0, 3);
    return std::min(base * factor, kCap) + jitter;
}

} // namespace ModelRefreshWaits

namespace {

constexpr std::size_t kMaxQuotaShapeBytes = 4'000'000;

constexpr std::int64_t kMaxJitter = 15;

std::int64_t nextWait(AppModel& model, const std::string& kind, int failures)
{
    // The setting may be as long as a day, but seconds() cuts it to 1,800, so longer intervals do
    // not lengthen the wait between passes.
    const auto interval = RefreshIntervals::models(model.state().settings).count();
    return ModelRefreshWaits::seconds(interval, kind, failures, model.loopClock().spread(0, kMaxJitter));
}

double secondsSince(const AppModel& model, Date start)
{
    return (model.clock().now() - start).count();
}

// What the last Claude quota reply looked like, for when Claude changes its answer.
void dumpClaudeQuotaShape(const AppModel& model)
{
    // Without a cache folder there is nowhere to write, and the shape is not even built.
    if (!model.cacheFolder())
        return;
    nlohmann::json shape = model.claude()->lastQuotaShape();
    StoredFile::saveJsonIgnoringFailure(shape, *model.cacheFolder() / "claude-quota-schema.json", kMaxQuotaShapeBytes);
}

} // namespace

QCoro::Task<> runModelRefresh(LoopGuard<AppModel> guard, std::string kind, bool delayFirst, std::string origin)
{
    // The caller may replace this loop before it runs (detection, then a manual refresh).
    const bool turned = co_await NextTurn(guard.stop());
    if (!turned)
        co_return;
    if (delayFirst) {
        AppModel* model = guard.live();
        if (!model)
            co_return;
        // This first wait is the bounded setting itself: the 1,800 s cap, the "claude." floor and
        // the jitter apply only between passes.
        const Seconds interval(static_cast<double>(RefreshIntervals::models(model->state().settings).count()));
        const bool elapsed = co_await model->loopClock().sleep(interval, guard.stop());
        if (!elapsed)
            co_return;
    }
    int passes = 0;
    int failures = 0;
    for (;;) {
        AppModel* model = guard.live();
        // Checked at the start of each pass, so switching the kind or collection off during a
        // sleep ends the loop when it wakes, before another request.
        if (!model || !model->isProviderEnabled(kind) || !model->state().settings.models.collect)
            co_return;
        model->setModelBusy(kind, true);
        const Date start = model->clock().now();
        const std::string trigger = passes == 0 ? origin : "timer";
        ++passes;
        model->journal().record({ .event = "refreshStarted", .provider = kind, .trigger = trigger });

        auto result = co_await readModel(guard, kind);
        // The read suspends, and the model may have gone or the loop been replaced meanwhile; the
        // result is then dropped unpublished.
        if (!(model = guard.live()))
            co_return;
        std::int64_t wait = 0;
        if (result.ok()) {
            const ModelReading reading = result.value();
            model->publishReading(kind, reading);
            model->saveModelReadings();
            // The Codex allowance alert follows the published readings (the delegate's).
            if (kind == "codex")
                model->refreshCodexActivityIfDue(guard.generation());
            model->journal().record({ .event = "refreshSucceeded",
                .provider = kind,
                .trigger = trigger,
                .confirmed = reading.confirmed,
                .windows = static_cast<std::int64_t>(reading.windows.size()),
                .durationSeconds = secondsSince(*model, start) });
            model->setModelMessage(
                kind, reading.confirmed ? "Updated automatically" : "Cached / server freshness unconfirmed");
            failures = 0;
        } else {
            // Counted before nextWait, so the first failure already doubles the wait: 300 s
            // becomes 600 s.
            ++failures;
            model->setModelMessage(kind, ModelErrors::sentence(result.error()));
            model->journal().record({ .event = "refreshFailed",
                .provider = kind,
                .trigger = trigger,
                .durationSeconds = secondsSince(*model, start),
                .error = ModelErrors::journalError(result.error()) });
            // The shape comes from model.claude(), so a failure of a "claude." kind does not write
            // the file.
            if (kind == "claude")
                dumpClaudeQuotaShape(*model);
        }
        model->setModelBusy(kind, false);
        wait = nextWait(*model, kind, failures);
        // Whether the sleep elapsed or was stopped is not looked at here; the guard check at the
        // top of the loop decides if another pass runs.
        co_await model->loopClock().sleep(Seconds(static_cast<double>(wait)), guard.stop());
    }
}

QCoro::Task<> refreshCodexActivity(LoopGuard<AppModel> guard)
{
    AppModel* model = guard.live();
    if (!model)
        co_return;
    // The closure captures the Codex client but not the model, which is looked up again through
    // the guard once the reply is in.
    auto fetch = [codex = model->codex()](std::stop_token stop) {
        try {
            // A server that already has a pid is used as it is; after the call it is stopped in
            // either case.
            if (!codex->pid())
                codex->start(CodexUsage::home(), stop);
            auto result = codex->call("account/usage/read", nlohmann::json::object(), stop);
            codex->stop();
            return result;
        } catch (...) {
            // Also a failed start: a half-started server is never left running.
            codex->stop();
            throw;
        }
    };
    auto reply = co_await model->workers().run(guard.stop(), fetch);
    if (!(model = guard.live()))
        co_return;
    std::optional<CodexAccountActivity> activity;
    if (reply.ok()) {
        try {
            activity = AccountAnalysisParser::codexActivity(reply.value(), model->clock().now());
        } catch (const std::exception&) {
            // Refused as a whole; told below like a failed request.
        }
    }
    // Copied after the await, so changes made to the analysis during the fetch are kept and only
    // the Codex fields are replaced.
    auto analysis = model->state().accountAnalysis;
    if (activity) {
        // Codex may have been disconnected, or collection switched off, during the fetch; the new
        // activity is then discarded.
        if (!model->state().connected.contains("codex") || !model->state().settings.models.collect)
            co_return;
        analysis.codexActivity = std::move(*activity);
        analysis.codexMessage.reset();
    } else {
        // codexActivity is left untouched, so the last good figures stay beside this message.
        analysis.codexMessage = "Daily activity could not refresh. Any retained activity keeps its original timestamp.";
    }
    model->setAccountAnalysis(std::move(analysis));
}

} // namespace tallyvane
