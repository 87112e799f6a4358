/*
 * Sets up the defaults, the journal and the model that the preview programs run on, and lays their
 * synthetic readings out from one moment fixed at construction.
 */
#include "Tallyvane/Models/Cards/preview/ModelsPreviewStage.h"

#include <QtGlobal>

#include <cstdio>

#include "MeterCore/Clock.h"

namespace tallyvane {

namespace {

std::filesystem::path previewDefaultsFile()
{
    return std::filesystem::path(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString()) / "Tallyvane" / "defaults.json";
}

// Called while `model` is being initialised, so the switch is stored before the model receives the
// defaults.
DefaultsStore& withGemini(DefaultsStore& defaults)
{
    defaults.set("provider.gemini.enabled", { true });
    return defaults;
}

} // namespace

ModelsPreviewStage::ModelsPreviewStage()
    : defaults(previewDefaultsFile())
    , journal(std::nullopt, Clock::system(), SystemLog {})
    , model(AppModelServices { .defaults = withGemini(defaults), .journal = journal, .events = events })
    , now(Clock::system().now())
{
}

std::optional<std::filesystem::path> ModelsPreviewStage::cacheFile(const std::string& name) const
{
    if (!model.cacheFolder()) {
        std::fputs("no cache folder\n", stderr);
        return std::nullopt;
    }
    return *model.cacheFolder() / name;
}

// Both times come from the fixed `now`: 120 for `secondsAgo` gives a reading observed two minutes
// before it was read.
void ModelsPreviewStage::publish(const std::string& kind, std::vector<UsageWindow> windows, double secondsAgo)
{
    model.publishReading(kind, { std::move(windows), now - Seconds(secondsAgo), now, true });
}

UsageWindow previewWindow(std::string title, double used, std::optional<Date> reset)
{
    return { std::move(title), used, reset, std::nullopt };
}

} // namespace tallyvane
