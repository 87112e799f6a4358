/*
 * Lays out a setup page with a switch for each panel meter and one for opening at login. Data runs
 * in a circle: a click writes to the model or to the system menu preferences, their change signals
 * call sync, and sync sets every switch and the message from the stored state. A setting changed
 * elsewhere therefore shows here too.
 */
#include "Tallyvane/Settings/Setup/FinishStep.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Tallyvane/Kit/DashboardParts.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Settings/SettingsForm.h"
#include "Tallyvane/Settings/Setup/SetupParts.h"
#include "Tallyvane/System/SystemMenuPreferences.h"

namespace tallyvane {

namespace {

struct FinishMeter {
    const char* title;
    const char* description;
    std::optional<Module> module; // none: the system item
};

constexpr std::array<FinishMeter, 4> kFinishMeters { {
    { "Models", "Claude and Codex allowances", Module::models },
    { "Bandwidth", "Live speeds and the apps using your connection", Module::bandwidth },
    { "System", "CPU and memory, and what's using them", std::nullopt },
    { "Weather", "Conditions now and the next hours", Module::weather },
} };

// A switch whose label is a title with a caption `spacing` points under it.
QCheckBox* captionedSwitch(QVBoxLayout* layout, const QString& title, const QString& caption, int spacing,
    QWidget* parent)
{
    auto* row = new CaptionedSwitch(title, caption, spacing, parent);
    row->setObjectName(title);
    layout->addWidget(row);
    return row->toggle();
}

} // namespace

FinishStep::FinishStep(AppModel& model, SystemMenuPreferences* systemMenu, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_systemMenu(systemMenu)
{
    const StepPage page = makeStepPage(this, QStringLiteral("Choose your panel meters"),
        QStringLiteral("Each meter is its own item in the panel. Click one for its dropdown. Hidden meters keep "
                       "working and still appear in the Overview window."));
    auto* content = page.content;
    auto* layout = page.layout;
    auto* meters = new QVBoxLayout;
    meters->setSpacing(10);
    for (const FinishMeter& meter : kFinishMeters) {
        QCheckBox* toggle
            = captionedSwitch(meters, QString::fromUtf8(meter.title), QString::fromUtf8(meter.description), 1, content);
        // sync finds the switch again by the same title, so titles must stay unique.
        m_meters[meter.title] = toggle;
        if (meter.module) {
            const Module module = *meter.module;
            // clicked is not emitted by setChecked, unlike toggled, so sync can set the switch
            // without writing the setting back.
            connect(toggle, &QCheckBox::clicked, this, [this, module](bool on) {
                // The settings are copied at the click, not when the page is built, so changing
                // this one flag keeps whatever the other settings hold by then.
                AppSettings settings = m_model.state().settings;
                settings[module].visible = on;
                m_model.setSettings(std::move(settings));
            });
        } else {
            // Without the preferences there is nowhere to store the choice: the switch is
            // disabled, and sync shows it as off.
            toggle->setEnabled(m_systemMenu != nullptr);
            connect(toggle, &QCheckBox::clicked, this, [this](bool on) {
                if (m_systemMenu)
                    m_systemMenu->setVisible(on);
            });
        }
    }
    layout->addLayout(meters);
    layout->addWidget(DashboardParts::divider(content));
    auto* loginBox = new QVBoxLayout;
    m_login = captionedSwitch(loginBox, QStringLiteral("Open Tallyvane when you log in"),
        QStringLiteral("So the meters are always there. You can change this in Settings \u2192 General."), 2, content);
    layout->addLayout(loginBox);
    m_message = SettingsForm::footnote({}, content);
    layout->addWidget(m_message);
    layout->addStretch(1);

    connect(m_login, &QCheckBox::clicked, this, [this](bool on) { m_model.setLoginAtLaunch(on); });
    // These three fields are the ones sync reads from the model; other changes leave the page
    // alone.
    connect(&m_model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::settings || field == AppModelField::loginAtLaunch
            || field == AppModelField::generalMessage)
            sync();
    });
    // The system item's visibility is not part of the model's settings, so it needs its own
    // connection.
    if (m_systemMenu)
        connect(m_systemMenu, &SystemMenuPreferences::changed, this, &FinishStep::sync);
    // Nothing above sets the switches, so this gives them their first state.
    sync();
}

void FinishStep::sync()
{
    const auto& state = m_model.state();
    // Models, for example, has a module and reads settings[Module::models].visible. System has
    // none and is checked only when the preferences exist and say visible.
    for (const FinishMeter& meter : kFinishMeters)
        m_meters.at(meter.title)
            ->setChecked(
                meter.module ? state.settings[*meter.module].visible : m_systemMenu && m_systemMenu->visible());
    m_login->setChecked(state.loginAtLaunch);
    m_message->setText(QString::fromStdString(state.generalMessage));
    // An empty message is hidden so that it takes no room in the layout.
    m_message->setVisible(!state.generalMessage.empty());
}

} // namespace tallyvane
