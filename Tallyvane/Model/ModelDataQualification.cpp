/*
 * Builds a JSON record that tells how the Codex and Claude replies are shaped and whether the
 * typed parsers accept them. The coroutine at the end hands each provider to a worker as a
 * function object and merges the part that comes back into one record. Each part turns its own
 * failures into text members, so trouble with one provider leaves the other's results in place.
 * After each wait the model is looked up again through the guard, and a run cut short returns what
 * it has gathered so far.
 */
#include "Tallyvane/Model/ModelDataQualification.h"

#include <filesystem>
#include <optional>
#include <string>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Dates.h"
#include "MeterCore/JsonGuard.h"
#include "ModelsCore/AccountAnalysisParser.h"
#include "ModelsCore/ClaudeClient.h"
#include "ModelsCore/ClaudeParser.h"
#include "ModelsCore/RPCTransport.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ModelErrors.h"
#include "Tallyvane/Model/SelfCheck.h"

namespace tallyvane::ModelDataQualification {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kNotConnected = "Not connected in this app";
constexpr const char* kUnreadable = "The reply could not be read as JSON.";

// A reply's text through the depth guard: a flood of brackets is refused before it is built.
json parsed(const std::string& text)
{
    auto value = parseWithinDepth(text);
    if (!value)
        throw MeterError::unavailable(kUnreadable);
    return std::move(*value);
}

// The Codex part of the record, on a worker: the transport is stopped on every path.
struct CodexQualification {
    // Shared ownership keeps the transport alive for the worker even if the model goes away before
    // the call returns.
    std::shared_ptr<RPCTransport> codex;
    Date now;
    json operator()(std::stop_token stop) const
    {
        json part = json::object();
        try {
            SelfCheck::prepareCodexCheckHome();
            codex->start(AppFiles::folder("models/codex"), stop);
            part["codexQuota"]
                = describePayloadShape(parsed(codex->call("account/rateLimits/read", json::object(), stop)), 0);
        } catch (...) {
            // A failed start or quota call ends the part here: the transport is stopped, so the
            // activity call below could not be made.
            codex->stop();
            part["codexError"] = ModelErrors::sentence(std::current_exception());
            return part;
        }
        // This try stands apart so that a failed activity call keeps the quota shape already in
        // the part. When only the typed parser refuses the reply, "codexActivity" stays too and
        // "codexTypedParserPassed" is absent rather than false.
        try {
            const auto reply = codex->call("account/usage/read", json::object(), stop);
            part["codexActivity"] = describePayloadShape(parsed(reply), 0);
            const auto activity = AccountAnalysisParser::codexActivity(reply, now);
            part["codexTypedParserPassed"] = true;
            // Activity without a day list and activity with an empty one both count as 0.
            part["codexReportedDayCount"] = activity.days ? activity.days->size() : 0;
        } catch (...) {
            part["codexActivityError"] = ModelErrors::sentence(std::current_exception());
        }
        codex->stop();
        return part;
    }
};

struct ClaudeQualification {
    std::shared_ptr<ClaudeClient> claude;
    Date now;
    json operator()(std::stop_token stop) const
    {
        json part = json::object();
        ClaudeReading reading;
        try {
            reading = claude->usage(AppFiles::folder("models/claude"), stop);
        } catch (...) {
            part["claudeError"] = ModelErrors::sentence(std::current_exception());
            return part;
        }
        part["claudeQuotaConfirmed"] = reading.serverConfirmed;
        part["claudeQuotaWindowCount"] = reading.windows.size();
        // Asked for after the usage call. Without metadata the part ends with the two quota
        // members and no error.
        const auto metadata = claude->analysisMetadata();
        if (!metadata)
            return part;
        try {
            const auto value = parsed(*metadata);
            // A top level that is not an object is recorded as an empty object, so an array such
            // as [1, 2] gives {} here.
            part["claudeMetadata"] = describePayloadShape(value.is_object() ? value : json::object(), 0);
            const auto products = AccountAnalysisParser::claudeProductActivity(*metadata, reading.serverConfirmed, now);
            part["claudeTypedParserPassed"] = true;
            part["claudeReportedProductCount"] = products ? products->shares.size() : 0;
        } catch (...) {
            // The same member also reports a failed usage call. The quota members beside it show
            // that the usage call worked and only the metadata failed.
            part["claudeError"] = ModelErrors::sentence(std::current_exception());
        }
        return part;
    }
};

} // namespace

json describePayloadShape(const json& value, int depth)
{
    // The callers start at 0, so levels 0 to 4 are described and whatever sits at level 5, even a
    // plain number, becomes "nested". This also bounds the recursion.
    if (depth > 4)
        return "nested";
    if (value.is_null())
        return "null";
    if (value.is_object()) {
        json shape = json::object();
        // A member name can itself be data, such as an identifier, so names that fail the test are
        // dropped with their values: {"used": 5, "a-1": 2} becomes {"used": "number"}.
        for (const auto& [name, member] : value.items())
            if (ClaudeParser::isShapeName(name))
                shape[name] = describePayloadShape(member, depth + 1);
        return shape;
    }
    // Only the first element is described, so a mixed array shows one kind: [1, "a"] gives a count
    // of 2 and a firstShape of "number".
    if (value.is_array())
        return { { "count", value.size() },
            { "firstShape", value.empty() ? json("empty") : describePayloadShape(value.front(), depth + 1) } };
    if (value.is_boolean())
        return "boolean";
    if (value.is_number())
        return "number";
    return "string";
}

QCoro::Task<json> qualify(LoopGuard<AppModel> guard)
{
    AppModel* model = guard.live();
    json record = json::object();
    if (!model)
        co_return record;
    record["time"] = Dates::utcText(model->clock().now());
    record["readOnly"] = true;
    record["promptsSent"] = false;
    if (model->state().connected.contains("codex")) {
        CodexQualification codex { model->codex(), model->clock().now() };
        auto part = co_await model->workers().run(guard.stop(), codex);
        // The model may have gone during the wait, so the old pointer must not be used before this
        // fresh lookup.
        if (!(model = guard.live()))
            co_return record;
        if (part.ok())
            record.update(part.value());
    } else {
        record["codexError"] = kNotConnected;
    }
    if (model->state().connected.contains("claude")) {
        ClaudeQualification claude { model->claude(), model->clock().now() };
        auto part = co_await model->workers().run(guard.stop(), claude);
        if (!(model = guard.live()))
            co_return record;
        if (part.ok())
            record.update(part.value());
    } else {
        record["claudeError"] = kNotConnected;
    }
    record["externalHistoryAccess"] = "Not granted; no external session files read";
    if (model->cacheFolder()) {
        // The error code overload keeps a failed removal from throwing and losing the finished
        // record.
        std::error_code ignored;
        fs::remove(*model->cacheFolder() / "codex-analysis-qualification.json", ignored);
        fs::remove(*model->cacheFolder() / "claude-analysis-qualification.json", ignored);
    }
    co_return record;
}

} // namespace tallyvane::ModelDataQualification
