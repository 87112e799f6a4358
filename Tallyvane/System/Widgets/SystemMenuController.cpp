/*
 * Turns system readings into a panel item: a key that tells whether it changed, a face with image
 * and tooltip, and a dropdown. Figures are read anew for each key and each face, while the two
 * caches hold the last key and the last image separately. The dropdown members keep no pointer of
 * their own but look the popup up in the tray by id().
 */
#include "Tallyvane/System/Widgets/SystemMenuController.h"

#include "SystemCore/SystemReadings.h"
#include "Tallyvane/StatusItems/StatusDropdown.h"
#include "Tallyvane/StatusItems/StatusItemTray.h"
#include "Tallyvane/System/SystemMenuPreferences.h"
#include "Tallyvane/System/Widgets/SystemMenuImage.h"
#include "Tallyvane/System/Widgets/SystemMenuPopover.h"

namespace tallyvane {

// The struct is copied, but it holds references and a tray pointer, so what they name must outlive
// this object.
SystemMenuController::SystemMenuController(Services services)
    : m_services(services)
{
}

bool SystemMenuController::visible() const
{
    return m_services.preferences.visible();
}

SystemMenuFigures SystemMenuController::figures(const StatusItemContext& context) const
{
    return SystemMenuFigures::read(
        m_services.monitor, m_services.preferences, dateFromUnixSeconds(context.nowUnixSeconds));
}

std::string SystemMenuController::renderKey(const StatusItemContext& context) const
{
    auto current = figures(context);
    // The tooltip's swap is rounded otherwise than the signature's.
    if (m_keyFigures && current.swap == m_keyFigures->swap && current.sameSignature(*m_keyFigures))
        return m_key;
    m_key = current.signature();
    m_key += '|';
    if (current.swap)
        m_key += SystemReadings::gigabytes(*current.swap);
    // Kept only when the key is rebuilt, so later figures are compared with those behind the key
    // and slow drift cannot slip past.
    m_keyFigures = std::move(current);
    return m_key;
}

StatusItemFace SystemMenuController::render(const StatusItemContext& context) const
{
    const auto current = figures(context);
    // The context's key belongs here because the drawing also depends on foreground, pixel ratio
    // and slot.
    auto imageKey = current.signature() + context.key();
    if (imageKey != m_imageKey) {
        // A panel's square slot shrinks the wide image past reading: a face made for the square.
        const bool square = SystemMenuImage::width(current) > context.slot.width();
        // A graph showing both parts is 40 + 5 + 5 = 50 wide, so a slot 22 wide gets the square
        // face.
        m_image = square ? SystemMenuImage::drawSquare(current, context.foreground, context.pixelRatio, context.slot)
                         : SystemMenuImage::draw(current, context.foreground, context.pixelRatio);
        m_imageKey = std::move(imageKey);
    }
    return { m_image, QString::fromStdString(current.toolTip()) };
}

QWidget* SystemMenuController::makeDropdown(const StatusDropdownHooks& hooks)
{
    return new SystemMenuPopover({ .monitor = m_services.monitor,
                                     .defaults = m_services.defaults,
                                     .icons = m_services.icons,
                                     .clock = m_services.clock },
        hooks);
}

PanelIcon* SystemMenuController::button() const
{
    return m_services.tray ? m_services.tray->trayIcon(id()) : nullptr;
}

void SystemMenuController::togglePopover()
{
    if (m_services.tray)
        m_services.tray->togglePopover(id());
}

StatusDropdown* SystemMenuController::shownDropdown() const
{
    auto* dropdown = m_services.tray ? m_services.tray->popup(id()) : nullptr;
    // A popup can exist while hidden; closing and refitting then do nothing.
    return dropdown && dropdown->isVisible() ? dropdown : nullptr;
}

void SystemMenuController::closePopover()
{
    if (auto* dropdown = shownDropdown())
        dropdown->close();
}

void SystemMenuController::fitPopover()
{
    if (auto* dropdown = shownDropdown())
        dropdown->refit();
}

} // namespace tallyvane
