#include "Tallyvane/Models/Widgets/ModelsStatusItem.h"

#include <fmt/format.h>

#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/Models/Widgets/ModelsDropdownPage.h"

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
    return std::string(kName) + "\n" + m_services.usage.menuBarItems();
}

std::string ModelsStatusItem::imageText() const
{
    const auto& usage = m_services.usage;
    if (usage.preferences().choice<MenuBarDisplayMode>() == MenuBarDisplayMode::iconOnly)
        return {};
    return usage.menuBarItems();
}

MenuBarImageRenderer::Options ModelsStatusItem::imageOptions(const QColor& foreground) const
{
    const auto& usage = m_services.usage;
    const auto& preferences = usage.preferences();
    const bool iconOnly = preferences.choice<MenuBarDisplayMode>() == MenuBarDisplayMode::iconOnly;
    return { .status = usage.menuBarStatus(),
        .iconMode = iconOnly ? MenuBarIconMode::statusIcon : preferences.choice<MenuBarIconMode>(),
        .fontSize = preferences.choice<MenuBarFontSize>(),
        .labelStyle = preferences.choice<MenuBarLabelStyle>(),
        .warnings = { usage.showsWarning(ModelKind::codex()), usage.showsWarning(ModelKind::claude()),
            usage.showsWarning(ModelKind::gemini()), false },
        .foreground = foreground };
}

std::string ModelsStatusItem::renderKey(const StatusItemContext&) const
{
    // Asked every status turn: the image's text and the tooltip are both the items' text, built
    // once here.
    const auto options = imageOptions({});
    const bool iconOnly = m_services.usage.preferences().choice<MenuBarDisplayMode>() == MenuBarDisplayMode::iconOnly;
    return fmt::format("{}|{}|{}|{}|{}|{}{}{}|{}", iconOnly, int(options.status), int(options.iconMode),
        int(options.fontSize), int(options.labelStyle), options.warnings[0], options.warnings[1], options.warnings[2],
        m_services.usage.menuBarItems());
}

StatusItemFace ModelsStatusItem::render(const StatusItemContext& context) const
{
    const auto text = imageText();
    const auto options = imageOptions(context.foreground);
    // A panel's square slot shrinks the wide image past reading: a face made for the square.
    if (MenuBarImageRenderer::geometry(text, options).width > context.slot.width())
        return { MenuBarImageRenderer::squareImage(text, options, context.slot, context.pixelRatio),
            QString::fromStdString(toolTip()) };
    return { MenuBarImageRenderer::image(text, options, context.pixelRatio), QString::fromStdString(toolTip()) };
}

QWidget* ModelsStatusItem::makeDropdown(const StatusDropdownHooks& hooks)
{
    return new ModelsDropdownPage(m_services, hooks);
}

void ModelsStatusItem::refresh()
{
    m_services.usage.refresh();
}

} // namespace tallyvane
