/*
 * Turns the bandwidth store's current rates and display settings into a panel image, a tooltip and
 * a key that tells whether the image is out of date. Switches, settings and rates are read afresh
 * on every call, so the only state kept between calls is the last key and the inputs it was made
 * from. Drawing goes to the menu bar renderer, except while collection is off, when a pause sign
 * is painted here.
 */
#include "Tallyvane/Bandwidth/Widgets/BandwidthStatusItem.h"

#include <QPainter>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "BandwidthCore/ByteFormat.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuPopover.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/StatusItems/BandwidthMenuBarRenderer.h"
#include "Tallyvane/StatusItems/MenuBarCanvas.h"

namespace tallyvane {

namespace {

// The panel's least height in points.
constexpr double kLeastThickness = 22;

BandwidthMenuBarRenderer::Input rendererInput(const BandwidthModel& bandwidth)
{
    const auto settings = bandwidth.settings();
    using Renderer = BandwidthMenuBarRenderer;
    // Indexed by the numeric value of menuMetric, so the order here must match that enum's: value
    // 1 picks download.
    static constexpr std::array kMetrics { Renderer::Metric::both, Renderer::Metric::download, Renderer::Metric::upload,
        Renderer::Metric::total };
    return { .metric = kMetrics[std::size_t(settings.menuMetric)],
        .layout = settings.menuLayout == MenuLayout::stacked ? Renderer::Layout::stacked : Renderer::Layout::inlined,
        .units = settings.units == UnitPreference::bits ? Renderer::Units::bits : Renderer::Units::bytes,
        .menuFontSize = settings.menuFontSize,
        .showIcon = settings.showIcon,
        .showMenuArrows = settings.showMenuArrows,
        .downloadRate = bandwidth.currentDownloadRate(),
        .uploadRate = bandwidth.currentUploadRate(),
        .speedParts = [settings](double rate) {
            // The settings are captured by value because the renderer calls this after the
            // function's local copy is gone.
            auto parts
                = ByteFormat::speedParts(settings.units, settings.unitScale, settings.roundScaledMeasurements, rate);
            return std::pair(std::move(parts.number), std::move(parts.unit));
        } };
}

} // namespace

BandwidthStatusItem::BandwidthStatusItem(Services services)
    : m_services(std::move(services))
{
}

bool BandwidthStatusItem::visible() const
{
    return m_services.bandwidth.model().state().settings.bandwidth.visible;
}

bool BandwidthStatusItem::collecting() const
{
    return m_services.bandwidth.model().state().settings.bandwidth.collect;
}

std::string BandwidthStatusItem::toolTip() const
{
    const auto& bandwidth = m_services.bandwidth;
    const auto& model = bandwidth.model();
    return fmt::format("{}\n\u2193 {}\n\u2191 {}", kName, model.rateText(bandwidth.currentDownloadRate()),
        model.rateText(bandwidth.currentUploadRate()));
}

// The context is left out of the key, although render also reads its slot, pixel ratio and
// foreground.
std::string BandwidthStatusItem::renderKey(const StatusItemContext&) const
{
    const auto& bandwidth = m_services.bandwidth;
    KeyInputs inputs { .collecting = collecting(),
        .settings = bandwidth.settings(),
        .download = bandwidth.currentDownloadRate(),
        .upload = bandwidth.currentUploadRate() };
    // On the first call m_keyInputs is empty and equals nothing, so the key is built.
    if (inputs == m_keyInputs)
        return m_key;
    const auto& settings = inputs.settings;
    m_key = fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", inputs.collecting, int(settings.menuMetric),
        int(settings.menuLayout), int(settings.units), int(settings.unitScale), settings.roundScaledMeasurements,
        settings.menuFontSize, settings.showIcon, settings.showMenuArrows, inputs.download, inputs.upload, toolTip());
    // Must follow the formatting, since `settings` refers into `inputs`.
    m_keyInputs = std::move(inputs);
    return m_key;
}

StatusItemFace BandwidthStatusItem::render(const StatusItemContext& context) const
{
    const auto tip = QString::fromStdString(toolTip());
    // A slot 16 points high still gives a 22-point face.
    const double thickness = std::max(context.slot.height(), kLeastThickness);
    if (!collecting()) {
        const QSizeF size(std::max(context.slot.width(), kLeastThickness), thickness);
        auto image = MenuBarCanvas::make(size, context.pixelRatio);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // At 22 points thick, 0.6 gives 13.2, floored to a size of 13.
        painter.setFont(MenuBarCanvas::systemFont(std::floor(thickness * 0.6), QFont::DemiBold));
        painter.setPen(context.foreground);
        painter.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, QString::fromUtf8(kPaused));
        // The painter must let go of the image before it is moved into the result.
        painter.end();
        return { std::move(image), tip };
    }
    const BandwidthMenuBarRenderer renderer(rendererInput(m_services.bandwidth));
    // The settings' layout is used only if it fits; a wider one gives way to stacked rates drawn
    // for the slot. An exact fit keeps the chosen layout.
    if (renderer.geometry(thickness).width > context.slot.width())
        return { renderer.stackedImage(context.slot, context.pixelRatio, context.foreground), tip };
    return { renderer.image(thickness, context.pixelRatio, context.foreground), tip };
}

QWidget* BandwidthStatusItem::makeDropdown(const StatusDropdownHooks& hooks)
{
    // Created without a parent and not remembered here, so the caller has to take ownership.
    return new BandwidthMenuPopover(m_services, hooks);
}

void BandwidthStatusItem::refresh()
{
    m_services.bandwidth.refresh();
}

} // namespace tallyvane
