#include "Tallyvane/Settings/Setup/KeysStep.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Settings/SettingsForm.h"
#include "Tallyvane/Settings/Setup/SetupParts.h"
#include "Tallyvane/Weather/Widgets/WeatherKeysSettings.h"

namespace tallyvane {

KeysStep::KeysStep(AppModel& model, WeatherStore* weather, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_placeNote(SettingsForm::text(
          QStringLiteral("Choose a location first; keys are tested with a real forecast for it."), this))
{
    // Laid out as the settings' keys page: inside a scrolling page with the steps' margins, so the
    // key rows keep their size at the window's 640 x 600 and scroll rather than squash.
    const StepPage page = makeStepPage(this, QStringLiteral("Extra forecasts (optional)"),
        QStringLiteral("Click Get a free key, sign up, and copy the key. When you come back, Tallyvane offers to use "
                       "it and tests it."));
    m_placeNote->setParent(page.content);
    m_placeNote->setStyleSheet(QStringLiteral("color: %1;").arg(systemColor(SystemColor::orange).name()));
    page.layout->addWidget(m_placeNote);
    if (weather) {
        m_keys = new WeatherKeysSettings(m_model, *weather, page.content);
        // Never shorter than it asks to be: the page scrolls instead.
        m_keys->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        page.layout->addWidget(m_keys);
    }
    page.layout->addStretch(1);
    const auto sync = [this] { m_placeNote->setVisible(!m_model.state().settings.place.has_value()); };
    connect(&m_model, &AppModel::changed, this, [sync](AppModelField field) {
        if (field == AppModelField::settings)
            sync();
    });
    sync();
}

} // namespace tallyvane
