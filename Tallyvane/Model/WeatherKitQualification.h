#pragma once

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Model/LoopTask.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "WeatherCore/SupplementalForecastCache.h"

namespace tallyvane {

// "--weatherkit-qualification": without a window, a status item or the central model, asks the
// WeatherKit stand-in for the forecast of a fixed place through the supplemental forecast cache the
// program uses, then asks a second cache over the same state file, whose loader refuses to run, so
// the second answer must come from the file. Writes "weatherkit-result.json" in the
// "qualification" folder and quits; after 55 s it writes a timed-out result and quits instead.
// The run's state file ("weatherkit-cache-<UUID>.json") is left in place. Main thread only.
class WeatherKitQualification : public QObject {
    Q_OBJECT
public:
    static constexpr Seconds kWatchdog { 55 };
    static constexpr double kMinimumIntervalSeconds = 3600;
    static constexpr const char* kResultFile = "weatherkit-result.json";
    static constexpr const char* kTimedOut = "WeatherKit qualification timed out.";
    static const Place& testPlace();

    struct Services {
        // The WeatherKit loader; none asks NativeWeatherKit over this build's service, which has no
        // forecast on Linux.
        SupplementalForecastCache::Loader loader = {};
        const Clock& clock = Clock::system();
        // The watchdog's wait (a ManualLoopClock in tests).
        LoopClock& loopClock = LoopClock::system();
        // Called once, when the run is over (the application's quit in the program).
        std::function<void()> quit = {};
        // Where the journal's lines go; the systemd journal under "WeatherKitQualification" unless given.
        std::function<void(bool error, const std::string& line)> log = {};
    };

    explicit WeatherKitQualification(Services services, QObject* parent = nullptr);

    // Starts the qualification and its watchdog.
    void launch();
    bool finished() const { return m_finished; }

    // The outcome as stored: "ok", "forecast" (left out when absent), "restartUsedCache", "error"
    // (left out when absent).
    static nlohmann::json result(bool ok, const std::optional<SourceForecast>& forecast, bool restartUsedCache,
        const std::optional<std::string>& error);

private:
    static QCoro::Task<> qualify(LoopGuard<WeatherKitQualification> guard);
    static QCoro::Task<> watch(LoopGuard<WeatherKitQualification> guard);
    void fail(const std::string& description);
    // Writes the result into the qualification folder; false when the folder or the write failed.
    bool write(const nlohmann::json& document);
    // Quits once; the watchdog, which cannot end its own coroutine, leaves itself running.
    void end(bool stopWatchdog = true);
    void log(bool error, const std::string& line) const;

    Services m_services;
    bool m_finished = false;
    LoopWorkers m_workers;
    LoopTask m_task;
    LoopTask m_watchdog;
};

} // namespace tallyvane
