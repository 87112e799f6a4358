/*
 * Collects a diagnostic report as one JSON object and can store it in the cache folder. run() is a
 * coroutine that hands each probe to the model's workers in turn, waits for its text and adds it
 * under its own key, then reads counts from the model's state. The probes turn what is thrown into
 * a sentence, so one failing tool does not stop the rest. The model can go away during a wait, so
 * its pointer is fetched again from the guard after each one.
 */
#include "Tallyvane/Model/SelfCheck.h"

#include <map>
#include <optional>
#include <string>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Dates.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/ProcessRunner.h"
#include "MeterCore/Text.h"
#include "MeterCore/Utf8Text.h"
#include "ModelsCore/ClaudeClient.h"
#include "ModelsCore/InstalledTools.h"
#include "ModelsCore/RPCTransport.h"
#include "ModelsCore/UserFolders.h"
#include "Platform/Linux/ApplicationId.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ModelErrors.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane::SelfCheck {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr std::string_view kCheckConfiguration
    = "cli_auth_credentials_store=\"file\"\n[analytics]\nenabled=false\n[feedback]\nenabled=false\n";

// The tool's "--version" line, or the sentence of what stopped it.
struct VersionProbe {
    InstalledTools::Tool tool;
    std::string operator()(std::stop_token stop) const
    {
        try {
            const auto executable = InstalledTools::locate(tool, UserFolders::home());
            if (!executable)
                throw MeterError::unavailable("Not installed");
            // For Codex, HOME stays the user's while CODEX_HOME points at the program's own
            // folder, so the tool looks for its configuration there.
            auto environment = tool == InstalledTools::Tool::claude
                ? ClaudeClient::environment(AppFiles::folder("models/claude"))
                : std::map<std::string, std::string> { { "HOME", UserFolders::home().string() },
                      { "CODEX_HOME", AppFiles::folder("models/codex").string() },
                      { "PATH", "/usr/bin:/bin:/usr/sbin:/sbin" } };
            // The tool's own folder first, for either tool: an npm or nvm launcher
            // ("#!/usr/bin/env node") finds the node installed beside it.
            environment["PATH"] = executable->parent_path().string() + ":" + environment["PATH"];
            const auto output = ProcessRunner::run(
                *executable, { "--version" }, environment, AppFiles::folder("models/check-workspace"), 15, 4'096, stop);
            // Invalid bytes are replaced here because dump() in write() would throw on them and
            // the whole report would be lost.
            return std::string(Text::trimmed(Utf8Text::replacingInvalid(output)));
        } catch (...) {
            return ModelErrors::sentence(std::current_exception());
        }
    }
};

struct CodexProtocolProbe {
    std::shared_ptr<RPCTransport> codex;
    std::string operator()(std::stop_token stop) const
    {
        try {
            // The configuration has to be in place before the server starts in that folder.
            prepareCodexCheckHome();
            codex->start(AppFiles::folder("models/codex"), stop);
            const auto result = codex->call("account/read", { { "refreshToken", false } }, stop);
            codex->stop();
            // Already depth-checked by the transport; parsed again under the same guard all the same.
            const auto answer = parseGuarded(result);
            // Only the key's presence counts: an "account" of null still gives "account/read
            // responded".
            return answer.is_object() && answer.contains("account") ? "account/read responded" : "schema changed";
        } catch (const json::exception&) {
            codex->stop();
            return "The app server's answer could not be read.";
        } catch (...) {
            // An exception from start() or call() skips the stop() above, so the server is stopped
            // here as well; when only the parsing failed, this kind of handler stops it a second
            // time.
            codex->stop();
            return ModelErrors::sentence(std::current_exception());
        }
    }
};

struct ClaudeAuthProbe {
    std::shared_ptr<ClaudeClient> claude;
    std::string operator()(std::stop_token stop) const
    {
        try {
            return claude->status(AppFiles::folder("models/claude"), stop) ? "connected" : "not connected";
        } catch (...) {
            return ModelErrors::sentence(std::current_exception());
        }
    }
};

bool idle(const AppModel& model, const std::string& kind)
{
    return !model.state().connected.contains(kind) && !model.state().modelBusy.contains(kind);
}

} // namespace

void prepareCodexCheckHome()
{
    const auto file = AppFiles::folder("models/codex") / "config.toml";
    std::error_code error;
    // symlink_status() does not follow links, so a link whose target is gone counts as an existing
    // file and is left alone.
    if (fs::exists(fs::symlink_status(file, error)))
        return;
    AppFiles::writeBytes(kCheckConfiguration, file);
}

QCoro::Task<json> run(LoopGuard<AppModel> guard)
{
    AppModel* model = guard.live();
    json report = json::object();
    if (!model)
        co_return report;
    report["time"] = Dates::utcText(model->clock().now());
    report["bundle"] = kApplicationId;
    report["accountsRequested"] = false;
    for (const auto tool : { InstalledTools::Tool::codex, InstalledTools::Tool::claude }) {
        VersionProbe probe { tool };
        auto version = co_await model->workers().run(guard.stop(), probe);
        // The report goes back incomplete when the model is gone; runAndWrite() asks the guard
        // again before it writes.
        if (!(model = guard.live()))
            co_return report;
        // The probe returns its own failures as text, so ok() is about the worker call and not
        // about the tool.
        report[InstalledTools::rawValue(tool)] = version.ok() ? version.value() : "Operation cancelled.";
    }
    if (idle(*model, "codex")) {
        CodexProtocolProbe probe { model->codex() };
        auto outcome = co_await model->workers().run(guard.stop(), probe);
        if (!(model = guard.live()))
            co_return report;
        report["codexProtocol"] = outcome.ok() ? outcome.value() : "Operation cancelled.";
    }
    // Asked only now, because the kind may have connected or become busy during the waits above.
    if (idle(*model, "claude")) {
        ClaudeAuthProbe probe { model->claude() };
        auto outcome = co_await model->workers().run(guard.stop(), probe);
        if (!(model = guard.live()))
            co_return report;
        report["claudeAuthCheck"] = outcome.ok() ? outcome.value() : "Operation cancelled.";
    }
    // No wait follows from here on, so these figures come from one moment of the model's state.
    auto sources = json::array();
    for (const auto& forecast : model->state().forecasts)
        sources.push_back(std::string(rawValue(forecast.source)));
    report["weatherSources"] = std::move(sources);
    report["perAppRows"] = model->state().processes.size();
    report["trafficSampleCount"] = model->state().history.samples().size();
    co_return report;
}

void write(const json& report, const fs::path& cacheFolder)
{
    try {
        AppFiles::writeBytes(report.dump(2) + "\n", cacheFolder / "self-check.json");
    } catch (const std::exception&) {
        // The former report stays; the check reports nothing anywhere.
    }
}

QCoro::Task<> runAndWrite(LoopGuard<AppModel> guard)
{
    const auto report = co_await run(guard);
    // A model without a cache folder gets no file, though the probes have run.
    if (const AppModel* model = guard.live(); model && model->cacheFolder())
        write(report, *model->cacheFolder());
}

} // namespace tallyvane::SelfCheck
