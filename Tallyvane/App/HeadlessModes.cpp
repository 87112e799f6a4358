#include "Tallyvane/App/HeadlessModes.h"

#include <functional>
#include <optional>
#include <string>

#include <unistd.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTimer>

#include "MeterCore/AppFiles.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ModelDataQualification.h"
#include "Tallyvane/Model/NextTurn.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/WeatherKitQualification.h"
#include "Tallyvane/Model/WriteAll.h"

namespace tallyvane::HeadlessModes {

namespace {

using Body = std::function<QCoro::Task<>(AppModel&)>;

std::optional<std::filesystem::path> cacheFolder()
{
    try {
        return AppFiles::folder("cache");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QCoro::Task<> runThenQuit(AppModel& model, const Body& body)
{
    co_await NextTurn(); // so the quit below always finds the event loop running
    co_await body(model);
    QCoreApplication::quit();
}

// One model, not started, under a QCoreApplication, the body as its one task.
int runModel(int argc, char** argv, DefaultsStore& defaults, const Body& body)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tallyvane"));
    RuntimeJournal journal(cacheFolder(), Clock::system(), {});
    AppEvents events;
    AppModel model(AppModelServices { .defaults = defaults, .journal = journal, .events = events });
    auto task = runThenQuit(model, body);
    QCoreApplication::exec();
    return 0;
}

QCoro::Task<> qualifyAndPrint(AppModel& model)
{
    const auto record = co_await ModelDataQualification::qualify(LoopGuard<AppModel>({}, &model));
    std::string text;
    try {
        text = record.dump(2) + "\n";
    } catch (const std::exception&) {
        co_return; // nothing at all rather than half a record
    }
    writeAll(STDOUT_FILENO, text);
}

} // namespace

int qualifyModelAnalysis(int argc, char** argv, DefaultsStore& defaults)
{
    return runModel(argc, argv, defaults, qualifyAndPrint);
}

int weatherKitQualification(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tallyvane"));
    WeatherKitQualification qualification({ .quit = [] { QCoreApplication::quit(); } });
    // Launched from the running event loop, so a run that ends at once still finds it to quit.
    QTimer::singleShot(0, &qualification, [&qualification] { qualification.launch(); });
    QCoreApplication::exec();
    return 0;
}

} // namespace tallyvane::HeadlessModes
