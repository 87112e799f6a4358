#include "Tallyvane/Settings/Setup/KeysStep.h"

#include <QLabel>
#include <QVBoxLayout>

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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(12);
    QWidget* header = makeStepHeader(QStringLiteral("Extra forecasts (optional)"),
        QStringLiteral("Click Get a free key, sign up, and copy the key. When you come back, Tallyvane offers to use "
                       "it and tests it."),
        this);
    header->setContentsMargins(28, 0, 28, 0);
    layout->addWidget(header);
    m_placeNote->setContentsMargins(28, 0, 28, 0);
    m_placeNote->setStyleSheet(QStringLiteral("color: #c77700;"));
    layout->addWidget(m_placeNote);
    if (weather)
        layout->addWidget(new WeatherKeysSettings(m_model, *weather, this), 1);
    else
        layout->addStretch(1);
    const auto sync = [this] { m_placeNote->setVisible(!m_model.state().settings.place.has_value()); };
    connect(&m_model, &AppModel::changed, this, [sync](AppModelField field) {
        if (field == AppModelField::settings)
            sync();
    });
    sync();
}

} // namespace tallyvane
