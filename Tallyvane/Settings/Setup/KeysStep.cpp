/*
 * Lays out the weather keys page as a fixed header and place note above a scroll area that holds
 * the keys form. The constructor builds the widgets once; after that, this code changes only the
 * note's visibility. That follows the model through a handler that reacts to settings changes and
 * also runs once at the end, so the first display is right.
 */
#include "Tallyvane/Settings/Setup/KeysStep.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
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
    // The header and the place note stay put; the key rows scroll below them, so they keep their
    // size at the window's 640 x 600 rather than squash.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QWidget* header = new StepHeader(QStringLiteral("Extra forecasts (optional)"),
        QStringLiteral("Click Get a free key, sign up, and copy the key. When you come back, Tallyvane offers to use "
                       "it and tests it."),
        this);
    header->setObjectName(QStringLiteral("stepHeader"));
    header->setContentsMargins(28, 20, 28, 0);
    column->addWidget(header);
    m_placeNote->setContentsMargins(28, 0, 28, 0);
    TextStyles::applyColor(*m_placeNote, MeterChartStyle::orange());
    column->addWidget(m_placeNote);
    auto* scroll = new QScrollArea(this);
    // The rows widget follows the scroll area's size but is not squeezed below its minimum size,
    // which is what makes the size policy below lead to scrolling.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(scroll);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(28, 0, 28, 28);
    // Without a store m_keys stays null, so callers of keys() must check it first, as SetupFlow
    // does.
    if (weather) {
        m_keys = new WeatherKeysSettings(m_model, *weather, rows);
        // Never shorter than it asks to be: the rows scroll instead.
        m_keys->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        rowsLayout->addWidget(m_keys);
    }
    rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);
    // A place set while the page is open hides the note without a rebuild.
    const auto sync = [this] { m_placeNote->setVisible(!m_model.state().settings.place.has_value()); };
    connect(&m_model, &AppModel::changed, this, [sync](AppModelField field) {
        if (field == AppModelField::settings)
            sync();
    });
    sync();
}

} // namespace tallyvane
