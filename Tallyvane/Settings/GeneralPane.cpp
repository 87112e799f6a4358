/*
 * Shows the login switch, with the model's message beneath it, and a short guide to the other
 * settings. A click goes to the model, and the model's change signal brings the result back
 * through sync(), which writes both widgets from the current state. The pane therefore never
 * decides by itself what the switch ends up showing.
 */
#include "Tallyvane/Settings/GeneralPane.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Settings/SettingsContext.h"
#include "Tallyvane/Settings/SettingsForm.h"

namespace tallyvane {

GeneralPane::GeneralPane(const SettingsContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_login(SettingsForm::toggle(QStringLiteral("Launch Tallyvane at login")))
    , m_message(SettingsForm::footnote({}))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QGroupBox* startup = SettingsForm::section(QStringLiteral("Startup"), this);
    QFormLayout* rows = SettingsForm::rows(startup);
    // Made without a parent in the initialiser list; the form gives it one as it takes the row.
    rows->addRow(m_login);
    rows->addRow(SettingsForm::footnote(QStringLiteral("Tallyvane lives only in the panel. Open this window from any "
                                                       "dropdown\u2019s \u201cOpen \u2026\u201d link or by opening "
                                                       "Tallyvane again.")));
    rows->addRow(m_message);
    layout->addWidget(startup);
    QGroupBox* meters = SettingsForm::section(QStringLiteral("Your meters"), this);
    SettingsForm::rows(meters)->addRow(
        SettingsForm::text(QStringLiteral("Use Panel to choose visible items. Weather, Bandwidth and Models "
                                          "contain their own background-update preferences. Connected "
                                          "subscriptions live in Accounts.")));
    layout->addWidget(meters);
    layout->addStretch(1);

    // `clicked` is the user's change alone: showing the pane or following the model posts nothing.
    connect(m_login, &QCheckBox::clicked, this, [this](bool on) { m_context.model.setLoginAtLaunch(on); });
    connect(&m_context.model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::loginAtLaunch || field == AppModelField::generalMessage)
            sync();
    });
    // The signal reports later changes only, so the present state is fetched once here.
    sync();
}

void GeneralPane::sync()
{
    const auto& state = m_context.model.state();
    // The model has the last word: if its value differs from what the user clicked, the switch
    // goes back at this point.
    m_login->setChecked(state.loginAtLaunch);
    m_message->setText(QString::fromStdString(state.generalMessage));
    // Hidden when empty, so that no blank row is left under the footnote.
    m_message->setVisible(!state.generalMessage.empty());
}

} // namespace tallyvane
