#include "Tallyvane/Models/Widgets/ModelsStatusItem.h"

#include <fmt/format.h>

#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/Models/Widgets/ModelsMenuPopover.h"

namespace tallyvane {

ModelsStatusItem::ModelsStatusItem(Services services)
    : m_services(std::move(services))
{
}

bool ModelsStatusItem::visible() const
{
    return m_services.model.state().settings.models.visible;
}

std::string ModelsStatusItem::toolTip() const
{
    return std::string(kName) + "\n" + m_services.usage.menuBarReading().items;
}

std::string ModelsStatusItem::imageText() const
{
    const auto& usage = m_services.usage;
    if (usage.preferences().menuMode() == MenuBarDisplayMode::iconOnly)
        return {};
    return usage.menuBarReading().items;
}

ModelsStatusItem::Choices ModelsStatusItem::choices() const
{
    const auto& preferences = m_services.usage.preferences();
    return { .iconOnly = preferences.menuMode() == MenuBarDisplayMode::iconOnly };
}

MenuBarImageRenderer::Options ModelsStatusItem::imageOptions(const QColor& foreground) const
{
    const auto& reading = m_services.usage.menuBarReading();
    const auto chosen = choices();
    return { .status = reading.status,
        .iconMode = chosen.iconOnly ? MenuBarIconMode::statusIcon : kDefaultMenuBarIconMode,
        .fontSize = kDefaultMenuBarFontSize,
        .labelStyle = kDefaultMenuBarLabelStyle,
        .warnings = { reading.warnings[0], reading.warnings[1], reading.warnings[2], false },
        .foreground = foreground };
}

std::string ModelsStatusItem::renderKey(const StatusItemContext&) const
{
    // Asked every status turn: the store keeps its reading, and the key is made again only when
    // the reading or a choice changed.
    const auto& reading = m_services.usage.menuBarReading();
    const auto chosen = choices();
    if (m_keyInputs && m_keyInputs->choices == chosen && m_keyInputs->reading == reading)
        return m_key;
    m_key = fmt::format("{}|{}|{}{}{}|{}", chosen.iconOnly, int(reading.status), reading.warnings[0],
        reading.warnings[1], reading.warnings[2], reading.items);
    m_keyInputs = KeyInputs { .choices = chosen, .reading = reading };
    return m_key;
}

StatusItemFace ModelsStatusItem::render(const StatusItemContext& context) const
{
    const auto text = imageText();
    const auto options = imageOptions(context.foreground);
    // A panel's square slot shrinks the wide image past reading, and centres a narrow one between
    // empty strips: the icon alone, or text wider than the slot, takes a face made for the square.
    if (text.empty() || MenuBarImageRenderer::geometry(text, options).width > context.slot.width())
        return { MenuBarImageRenderer::squareImage(text, options, context.slot, context.pixelRatio),
            QString::fromStdString(toolTip()) };
    return { MenuBarImageRenderer::image(text, options, context.pixelRatio), QString::fromStdString(toolTip()) };
}

QWidget* ModelsStatusItem::makeDropdown(const StatusDropdownHooks& hooks)
{
    return new ModelsMenuPopover(m_services, hooks);
}

void ModelsStatusItem::refresh()
{
    m_services.usage.refresh();
}

} // namespace tallyvane
