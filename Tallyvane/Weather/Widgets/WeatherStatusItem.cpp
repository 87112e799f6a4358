#include "Tallyvane/Weather/Widgets/WeatherStatusItem.h"

#include <QPainter>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/StatusItems/MenuBarCanvas.h"
#include "Tallyvane/Weather/WeatherFormatting.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"
#include "Tallyvane/Weather/Widgets/WeatherDropdownPage.h"
#include "WeatherCore/WeatherBlend.h"

namespace tallyvane {

namespace {

constexpr int kBlendHours = 48;
// The panel's height in points; the icon and the title are centred in it.
constexpr double kPanelHeight = 22;
// Between the icon and the title.
constexpr double kIconGap = 4;
// Slots outside these are taken as these, in points.
constexpr double kSmallestSlot = 16;
constexpr double kTallestSlot = 64;
// Font sizes, in points: a title is shrunk down to kSmallestTitleFont before the temperature alone
// takes its place; that fills at most kLargestFontShare of the slot's height.
constexpr double kSmallestTitleFont = 9;
constexpr double kSmallestFont = 7;
constexpr double kLargestFontShare = 0.7;
// Left free at each side of a text that fills the slot.
constexpr double kInset = 1;

bool showsAgreement(const DefaultsStore& defaults)
{
    return defaults.boolean("weatherShowAgreement").value_or(false);
}

// Two upright bars: "Paused" where the word does not fit.
void drawPaused(QPainter& painter, const QRectF& area, const QColor& colour)
{
    const double bar = area.height() * 0.16;
    const double height = area.height() * 0.55;
    const double top = area.center().y() - height / 2;
    const double left = area.center().x() - bar * 1.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (const double x : { left, left + 2 * bar })
        painter.drawRoundedRect(QRectF(x, top, bar, height), bar / 3, bar / 3);
}

} // namespace

WeatherStatusItem::WeatherStatusItem(AppModel& model, WeatherStore& store, DefaultsStore& defaults)
    : m_model(model)
    , m_store(store)
    , m_defaults(defaults)
{
}

bool WeatherStatusItem::visible() const
{
    return m_model.state().settings.weather.visible;
}

std::string WeatherStatusItem::renderKey(const StatusItemContext& context) const
{
    const auto& state = m_model.state();
    std::string key;
    key.reserve(32 * state.forecasts.size() + 64);
    for (const auto& forecast : state.forecasts)
        fmt::format_to(std::back_inserter(key), "{}{}", rawValue(forecast.source), unixSeconds(forecast.fetchedAt));
    const auto settings = m_store.settings();
    const auto minute = static_cast<long long>(std::floor(context.nowUnixSeconds / 60));
    fmt::format_to(std::back_inserter(key), "|{}|{}|{}|{}|{}|{}", minute, state.settings.weather.collect,
        settings.menuBarFontSize, settings.menuBarIconSize, rawValue(settings.temperatureUnit),
        showsAgreement(m_defaults));
    return key;
}

std::optional<CombinedPoint> WeatherStatusItem::currentPoint(double nowUnixSeconds) const
{
    const auto points
        = WeatherBlend::combine(m_model.state().forecasts, dateFromUnixSeconds(nowUnixSeconds), kBlendHours);
    if (points.empty())
        return std::nullopt;
    return points.front();
}

std::string WeatherStatusItem::title(double nowUnixSeconds) const
{
    return titleFor(m_store.forecast(), m_store.settings(), nowUnixSeconds);
}

std::string WeatherStatusItem::titleFor(
    const std::optional<ConsensusForecast>& consensus, const WeatherSettings& settings, double nowUnixSeconds) const
{
    if (!m_model.state().settings.weather.collect)
        return "Paused";
    auto text = WeatherFormatting::menuBarText(consensus, settings);
    if (showsAgreement(m_defaults))
        if (const auto point = currentPoint(nowUnixSeconds))
            fmt::format_to(std::back_inserter(text), " \u00b7 {}", WeatherFormatting::menuBarAgreement(*point));
    return text;
}

StatusItemFace WeatherStatusItem::render(const StatusItemContext& context) const
{
    const auto settings = m_store.settings();
    const auto consensus = m_store.forecast();
    const QSizeF slot(std::clamp(context.slot.width(), kSmallestSlot, kMaximumLength),
        std::clamp(context.slot.height(), kSmallestSlot, kTallestSlot));
    const double side = std::clamp(settings.menuBarIconSize, 12.0, 22.0);
    const double fontSize = std::clamp(settings.menuBarFontSize, 10.0, 16.0);
    const auto text = QString::fromStdString(titleFor(consensus, settings, context.nowUnixSeconds));
    const auto font = MenuBarCanvas::systemFont(fontSize, QFont::Medium);
    const double textWidth = MenuBarCanvas::metrics(font).horizontalAdvance(text);
    const double length = std::ceil(std::max(std::max(side + 18, 34.0), textWidth + side + kIconGap));
    const QString toolTip
        = consensus ? QString::fromStdString(consensus->nextPrecipitationSummary) : QString::fromUtf8(kName);

    if (length <= slot.width()) {
        // Room for the icon and the whole title.
        auto image = MenuBarCanvas::make(QSizeF(length, std::max(kPanelHeight, side)), context.pixelRatio);
        const double height = image.deviceIndependentSize().height();
        const double left = std::max(0.0, (length - (side + kIconGap + textWidth)) / 2);
        const auto sky = WeatherConditionIcon::currentSky(consensus, dateFromUnixSeconds(context.nowUnixSeconds));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF iconArea(left, (height - side) / 2, side, side);
        painter.save();
        painter.setClipRect(iconArea);
        WeatherConditionIcon::paint(
            painter, iconArea, sky.condition, WeatherConditionIconStyle::flatIn(context.foreground), sky.isDaylight);
        painter.restore();
        const double textLeft = left + side + kIconGap;
        const auto metrics = MenuBarCanvas::metrics(font);
        MenuBarCanvas::drawLegible(painter, QPointF(textLeft, (height + metrics.ascent() - metrics.descent()) / 2),
            text, font, context.foreground);
        painter.end();
        return { std::move(image), toolTip };
    }

    // A tray's square: the title alone, as large as the slot takes down to a readable size; else
    // the temperature alone (or the pause sign).
    auto image = MenuBarCanvas::make(slot, context.pixelRatio);
    const QRectF area(QPointF(0, 0), slot);
    // The ring drawn round the text takes one device pixel at each side.
    const double room = slot.width() - 2 * (kInset + 1 / context.pixelRatio);
    const double largest = std::max(kSmallestTitleFont, std::floor(slot.height() * kLargestFontShare * 2) / 2);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (const auto whole = MenuBarCanvas::fittedFont(text, largest, kSmallestTitleFont, room)) {
        MenuBarCanvas::drawCentred(painter, area, text, *whole, context.foreground);
    } else if (!m_model.state().settings.weather.collect) {
        drawPaused(painter, area, context.foreground);
    } else {
        const auto temperature
            = QString::fromStdString(WeatherFormatting::menuBarTemperature(consensus, settings.temperatureUnit));
        const auto compact = MenuBarCanvas::fittedFont(temperature, largest, kSmallestFont, room);
        MenuBarCanvas::drawCentred(painter, area, temperature,
            compact.value_or(MenuBarCanvas::systemFont(kSmallestFont, QFont::DemiBold)), context.foreground);
    }
    painter.end();
    return { std::move(image), toolTip };
}

QWidget* WeatherStatusItem::makeDropdown(const StatusDropdownHooks& hooks)
{
    return new WeatherDropdownPage(m_model, m_store, hooks);
}

void WeatherStatusItem::refresh()
{
    m_store.refresh();
}

} // namespace tallyvane
