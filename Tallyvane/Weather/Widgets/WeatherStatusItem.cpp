#include "Tallyvane/Weather/Widgets/WeatherStatusItem.h"

#include <QPainter>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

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

bool showsAgreement(const DefaultsStore& defaults)
{
    return defaults.boolean("weatherShowAgreement").value_or(false);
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
    const double side = std::clamp(settings.menuBarIconSize, 12.0, 22.0);
    const double fontSize = std::clamp(settings.menuBarFontSize, 10.0, 16.0);

    const auto sky = WeatherConditionIcon::currentSky(consensus, dateFromUnixSeconds(context.nowUnixSeconds));

    const auto font = MenuBarCanvas::systemFont(fontSize, QFont::Medium);
    const auto text = QString::fromStdString(titleFor(consensus, settings, context.nowUnixSeconds));
    const double textWidth = MenuBarCanvas::metrics(font).horizontalAdvance(text);
    const double length
        = std::min(kMaximumLength, std::ceil(std::max(std::max(side + 18, 34.0), textWidth + side + kIconGap)));

    auto image = MenuBarCanvas::make(QSizeF(length, std::max(kPanelHeight, side)), context.pixelRatio);
    const double height = image.deviceIndependentSize().height();
    const double left = std::max(0.0, (length - (side + kIconGap + textWidth)) / 2);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.save();
        painter.setClipRect(QRectF(left, (height - side) / 2, side, side));
        WeatherConditionIcon::paint(painter, QRectF(left, (height - side) / 2, side, side), sky.condition,
            WeatherConditionIconStyle::flatIn(context.foreground), sky.isDaylight);
        painter.restore();
        painter.setFont(font);
        painter.setPen(context.foreground);
        const double textLeft = left + side + kIconGap;
        painter.drawText(QRectF(textLeft, 0, length - textLeft, height), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    const QString toolTip
        = consensus ? QString::fromStdString(consensus->nextPrecipitationSummary) : QString::fromUtf8(kName);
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
