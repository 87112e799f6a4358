#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>

#include <unistd.h>

#include "Platform/Linux/ProcessAccessProbe.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Platform/Qt/SingleInstance.h"
#include "Platform/Qt/TerminationSignals.h"
#include "Tallyvane/App/AppDelegate.h"
#include "Tallyvane/Model/ContainerMigration.h"
#include "Tallyvane/Model/ProbeReport.h"
#include "Tallyvane/Model/RunMode.h"

using namespace tallyvane;

namespace {

// The qualification modes arrive with the qualification delegates.
int unavailableMode(const char* name)
{
    std::fprintf(stderr, "tallyvane: %s is not available in this build.\n", name);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread exists, so SIGTERM and SIGINT wait for the event loop in every thread.
    TerminationSignals::block();
    const std::vector<std::string> arguments(argv, argv + argc);

    DefaultsStore defaults(DefaultsStore::standardFile());
    ContainerMigration::run(defaults);

    switch (chooseRunMode(arguments)) {
    case RunMode::probeProcessAccess:
        return ProbeReport::write(ProcessAccessProbe::run(), STDOUT_FILENO) ? 0 : 1;
    case RunMode::qualifyModelAnalysis:
        return unavailableMode("the model-analysis qualification");
    case RunMode::weatherKitQualification:
        return unavailableMode("the WeatherKit qualification");
    case RunMode::interactive:
        break;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallyvane"));
    QApplication::setQuitOnLastWindowClosed(false);

    // A later launch only asks the running one for its window; it never builds a model, which
    // would write its own stale caches over the running instance's files when it ends.
    SingleInstance instance(SingleInstance::standardFolder());
    if (!instance.claim())
        return instance.askFirstToShow(std::chrono::seconds(3)) ? 0 : 1;

    AppDelegate delegate(defaults, instance);
    delegate.launch();
    QApplication::exec();
    delegate.terminate();
    return 0;
}
