#include "Tallyvane/App/MeterPresentation.h"

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"

namespace tallyvane {

MeterPresentation::MeterPresentation(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_weather({ .model = m_services.model, .defaults = m_services.defaults, .events = m_services.events })
    , m_weatherItem(m_services.model, m_weather, m_services.defaults)
    , m_tray({ .openSettings =
                   [this](const std::string& id) {
                       if (const auto module = moduleFromRawValue(id); module && m_services.openSettings)
                           m_services.openSettings(*module);
                   },
          .openWindow =
              [this](const std::string& id) {
                  m_services.model.setSelection(id);
                  if (m_services.model.onOpenWindow)
                      m_services.model.onOpenWindow();
              },
          .quit = m_services.quit })
{
    m_tray.add(m_weatherItem);
    // The items themselves are redrawn by the delegate's own observer of the same notification.
    connect(&m_services.events, &AppEvents::meterPresentationChanged, this, [this] {
        m_services.model.applyPreferences();
        emit m_weather.changed();
    });
}

MeterPresentation::~MeterPresentation()
{
    tearDown();
}

void MeterPresentation::updateStatusItems()
{
    m_tray.update();
}

void MeterPresentation::openPopover(Module module)
{
    m_tray.togglePopup(std::string(rawValue(module)));
}

void MeterPresentation::closePopovers()
{
    m_tray.closePopups();
}

void MeterPresentation::tearDown()
{
    m_tray.tearDown();
}

} // namespace tallyvane
