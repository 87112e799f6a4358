/*
 * Wraps the setup flow in a fixed-size window and turns closing that window into the end of setup.
 * "Done" reaches the flow's callback, which closes the window, so it takes the same path through
 * closeEvent() as the shortcut and the title bar button. There the completed flag is stored and
 * the finish callback runs, once per window.
 */
#include "Tallyvane/Settings/Setup/SetupAssistant.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "MeterCore/AppSettings.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Kit/WindowFront.h"

namespace tallyvane {

bool SetupAssistant::shouldShow(const DefaultsStore& defaults, const AppSettings& settings)
{
    // A missing value counts as false. A place already set keeps the assistant away even if it was
    // never completed.
    return !defaults.boolean(kCompletedKey).value_or(false) && !settings.place.has_value();
}

SetupAssistant::SetupAssistant(
    SetupFlow::Services services, DefaultsStore& defaults, std::function<void()> onFinish, QWidget* parent)
    // Titled and closable only: a fixed-size page has nothing to gain from maximising, and a
    // first-launch guide is not put away in the dock.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_defaults(defaults)
    , m_onFinish(std::move(onFinish))
{
    setWindowTitle(QStringLiteral("Set Up Tallyvane"));
    QPointer<SetupAssistant> self(this);
    m_flow = new SetupFlow(
        std::move(services),
        [self] {
            // The guarded pointer turns null when the window is destroyed, so a late call does
            // nothing.
            if (self)
                self->close();
        },
        SetupStep::welcome, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_flow);
    setFixedSize(640, 600);
    auto* closeShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(closeShortcut, &QShortcut::activated, this, &QWidget::close);
    // Needs the fixed size set above. On a free area of 1920 x 1040 at the origin the centres are
    // (959, 519) and (319, 299), which puts the window at (640, 220).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SetupAssistant::present()
{
    WindowFront::bring(*this, true);
}

void SetupAssistant::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (m_finished)
        return;
    // Set before the callback runs, so a close made from inside it does not finish setup twice.
    m_finished = true;
    // Leaving midway counts as completed: what the visited steps changed stays changed.
    m_defaults.set(kCompletedKey, { true });
    if (m_onFinish)
        m_onFinish();
}

std::vector<std::pair<std::string, QWidget*>> SetupAssistant::previewPages(const SetupFlow::Services& services)
{
    std::vector<std::pair<std::string, QWidget*>> pages;
    // Each flow gets its own copy of the services and an empty callback, which primary() checks
    // for.
    for (const SetupStep step : kSetupSteps)
        pages.emplace_back(SetupSteps::previewName(step), new SetupFlow(services, {}, step));
    return pages;
}

} // namespace tallyvane
