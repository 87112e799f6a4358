/*
 * Draws the panel's system meter from figures read afresh for each request, and keeps two caches
 * between requests: the key text with the figures it was made from, and the image with the key it
 * was drawn for. Key and face both start from a reading of the monitor and preferences at the
 * context's time, and neither needs the other to have been asked first. The caches change inside
 * const methods without a lock, so calls must stay on one thread.
 */
#include "Tallyvane/System/Widgets/SystemStatusItem.h"

#include "SystemCore/SystemReadings.h"
#include "Tallyvane/System/SystemMenuPreferences.h"
#include "Tallyvane/System/Widgets/SystemMenuImage.h"
#include "Tallyvane/System/Widgets/SystemMenuPopover.h"

namespace tallyvane {

SystemStatusItem::SystemStatusItem(Services services)
    : m_services(services)
{
}

bool SystemStatusItem::visible() const
{
    return m_services.preferences.visible();
}

SystemMenuFigures SystemStatusItem::figures(const StatusItemContext& context) const
{
    return SystemMenuFigures::read(
        m_services.monitor, m_services.preferences, dateFromUnixSeconds(context.nowUnixSeconds));
}

std::string SystemStatusItem::renderKey(const StatusItemContext& context) const
{
    auto current = figures(context);
    // The tooltip's swap is rounded otherwise than the signature's.
    if (m_keyFigures && current.swap == m_keyFigures->swap && current.sameSignature(*m_keyFigures))
        return m_key;
    m_key = current.signature();
    m_key += '|';
    if (current.swap)
        m_key += SystemReadings::gigabytes(*current.swap);
    m_keyFigures = std::move(current);
    return m_key;
}

StatusItemFace SystemStatusItem::render(const StatusItemContext& context) const
{
    const auto current = figures(context);
    // The context's key is joined on because the drawing also depends on the context's foreground,
    // pixel ratio and slot.
    auto imageKey = current.signature() + context.key();
    if (imageKey != m_imageKey) {
        // A panel's square slot shrinks the wide image past reading: a face made for the square.
        const bool square = SystemMenuImage::width(current) > context.slot.width();
        m_image = square ? SystemMenuImage::drawSquare(current, context.foreground, context.pixelRatio, context.slot)
                         : SystemMenuImage::draw(current, context.foreground, context.pixelRatio);
        m_imageKey = std::move(imageKey);
    }
    return { m_image, QString::fromStdString(current.toolTip()) };
}

// No pointer to the popover is kept: each call builds a new one, whose lifetime is left to the
// caller.
QWidget* SystemStatusItem::makeDropdown(const StatusDropdownHooks& hooks)
{
    return new SystemMenuPopover({ .monitor = m_services.monitor,
                                     .defaults = m_services.defaults,
                                     .icons = m_services.icons,
                                     .clock = m_services.clock },
        hooks);
}

} // namespace tallyvane
