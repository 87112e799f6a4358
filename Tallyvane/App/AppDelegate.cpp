#include "Tallyvane/App/AppDelegate.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "MeterCore/AppFiles.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Platform/Qt/SingleInstance.h"
#include "Platform/Qt/SystemJournal.h"
#include "Tallyvane/App/MainMenu.h"
#include "Tallyvane/App/MainWindow.h"

namespace tallyvane {

namespace {

std::optional<std::filesystem::path> journalFolder()
{
    try {
        return AppFiles::folder("cache");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void logReliability(LogLevel level, std::string_view message)
{
    SystemJournal::send(level == LogLevel::error ? SystemJournal::Priority::error : SystemJournal::Priority::info,
        "Reliability", message);
}

} // namespace

AppDelegate::AppDelegate(DefaultsStore& defaults, SingleInstance& instance)
    : m_defaults(defaults)
    , m_instance(instance)
    , m_journal(journalFolder(), Clock::system(), logReliability)
    , m_model(AppModelServices { .defaults = defaults, .journal = m_journal, .events = m_events, .sleep = &m_sleep })
    , m_notifications(defaults, m_desktopNotifications)
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::launch()
{
    connect(&m_events, &AppEvents::meterDockPreferenceChanged, this, &AppDelegate::showMainWindow);
    connect(&m_instance, &SingleInstance::showRequested, this, &AppDelegate::showMainWindow);
    connect(&m_termination, &TerminationSignals::terminationRequested, qApp, &QApplication::quit);

    m_window = std::make_unique<MainWindow>(m_model, m_defaults, m_events);
    m_menu = new MainMenu(*m_window, m_model, m_events);

    m_model.onOpenWindow = [self = QPointer(this)] {
        if (self)
            self->showMainWindow();
    };
    m_model.onCheckForUpdates = [self = QPointer(this)] {
        if (self)
            self->checkForUpdates();
    };

    // The status-item presentation: today its allowance alert; the meter stores join it.
    m_model.setPresentation(&m_notifications);

    connect(&m_model, &AppModel::changed, this, [this](AppModelField field) {
        if (field != AppModelField::modelReadings)
            return;
        const auto& readings = m_model.state().modelReadings;
        if (const auto codex = readings.find("codex"); codex != readings.end())
            m_notifications.notifyIfNeeded(codex->second);
    });

    m_model.start();
    showMainWindow();
}

void AppDelegate::terminate()
{
    m_model.terminate();
    if (m_window && m_window->isVisible())
        m_window->saveFrame();
}

void AppDelegate::showMainWindow()
{
    m_window->showMainWindow();
}

void AppDelegate::checkForUpdates()
{
    QMessageBox::information(m_window.get(), QStringLiteral("Check for Updates"),
        QStringLiteral("Updates come from the system's package manager."));
}

} // namespace tallyvane
