/*
 * Wires the overview page to the stores: the page gets callbacks over the model and the
 * presentation. Both are captured by reference, so they must outlive the page. Card data is
 * gathered anew at each call of the context callback, while the preview flag is fixed when the
 * page is made. The page is created without a parent here, so the caller has to take ownership of
 * it.
 */
#include "Tallyvane/App/OverviewPageFactory.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "Tallyvane/App/MeterPresentation.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Overview/Page/ApplicationQuit.h"
#include "Tallyvane/Overview/Page/OverviewView.h"
#include "Tallyvane/Weather/Widgets/WebLink.h"

namespace tallyvane {

namespace {

bool confirmQuit(const std::string& title, const std::string& message, const std::string& button)
{
    QMessageBox box(QApplication::activeWindow());
    // Left to its default, Qt guesses the format, and a title that looks like markup would be
    // rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QString::fromStdString(title));
    box.setText(QString::fromStdString(title));
    box.setInformativeText(QString::fromStdString(message));
    auto* quit = box.addButton(QString::fromStdString(button), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.exec();
    // Compared by button, since the result of exec() is not a plain yes or no once a custom button
    // is added. Escape or closing the window counts as Cancel and so gives false.
    return box.clickedButton() == quit;
}

} // namespace

MeterCardContext overviewCardContext(AppModel& model, MeterPresentation& presentation, bool capturingPreviews)
{
    MeterCardContext context;
    context.capturingPreviews = capturingPreviews;
    const auto bandwidth = presentation.bandwidth().settings();
    context.units = bandwidth.units;
    context.unitScale = bandwidth.unitScale;
    context.publicLocation = presentation.bandwidth().publicLocation();
    const auto* system = presentation.system();
    // Without a system monitor the pressure keeps the context's default, and the null check makes
    // both flags below false.
    if (system)
        context.pressure = system->pressureLevel();
    // The system monitor samples the link only while bandwidth collection is on.
    context.wifiSampled = system && model.state().settings.bandwidth.collect;
    // The monitor keeps the internet checks, from which drops are counted, only while its switch is on.
    context.checksRecorded = system && system->keepResponseHistory();
    const auto weather = presentation.weather().settings();
    context.weather.temperatureUnit = weather.temperatureUnit;
    context.weather.windUnit = weather.windSpeedUnit;
    context.weather.place = model.state().settings.place;
    context.weather.now = model.clock().now();
    return context;
}

QWidget* makeOverviewPage(
    AppModel& model, DefaultsStore& defaults, MeterPresentation& presentation, bool capturingPreviews)
{
    return new OverviewView({ .keeper = presentation.briefing(),
        .defaults = defaults,
        .probes = &OverviewProbes::shared(),
        .select = [&model](const std::string& page) { model.setSelection(page); },
        .cardContext = [&model, &presentation,
                           capturingPreviews] { return overviewCardContext(model, presentation, capturingPreviews); },
        .icons = [&presentation](const QString& name) { return presentation.appIcons().icon(name.toStdString()); },
        .appName = [&presentation](const std::string& group) { return presentation.appIcons().displayName(group); },
        .confirm = confirmQuit,
        .quitApplication =
            [&presentation](const std::string& name) {
                ApplicationQuit::ask(presentation.applications(), name, ApplicationQuit::standardDesktop());
            },
        .openLink = [](const std::string& url) { WebLink::open(url); } });
}

} // namespace tallyvane
