#include "Tallyvane/Weather/Widgets/WeatherStatusItem.h"

#include <QPainter>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/StatusItems/MenuBarCanvas.h"
#include "Tallyvane/Weather/WeatherFormatting.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"
#include "Tallyvane/Weather/Widgets/WeatherMenuPopover.h"
#include "WeatherCore/WeatherBlend.h"

namespace tallyvane {

namespace {

constexpr int kBlendHours = 48;
// Slots outside these are taken as these, in points.
constexpr double kSmallestSlot = 12;
constexpr double kLargestSlot = 64;
// The temperature's line takes at most this share of the slot's height, the symbol the rest; the
// symbol keeps at least its own share, for the smallest panels (where a symbol a few pixels across
// no longer tells one condition from another).
constexpr double kTemperatureShare = 0.5;
constexpr double kSymbolShare = 0.55;
// Below this height the symbol and the temperature under it are each too few pixels to read (a
// figure a few pixels high smears): the temperature alone fills the face, the condition is in the
// tooltip.
constexpr double kSmallestStacked = 16;
// The temperature's largest size there, as a share of the face's height.
constexpr double kSmallFaceFont = 0.75;
// Kept clear between them besides the line's own pixel, as a share of the slot's height.
constexpr double kGap = 0.04;
constexpr double kSmallestFont = 6;
// Left free at each side of the temperature, besides its one-pixel ring.
constexpr double kInset = 0.5;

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

WeatherStatusItem::WeatherStatusItem(AppModel& model, WeatherStore& store)
    : m_model(model)
    , m_store(store)
{
}

bool WeatherStatusItem::visible() const
{
    return m_model.state().settings.weather.visible;
}

std::string WeatherStatusItem::renderKey(const StatusItemContext& context) const
{
    const auto& state = m_model.state();
    const auto minute = static_cast<long long>(std::floor(context.nowUnixSeconds / 60));
    const bool collect = state.settings.weather.collect;
    const auto unit = m_store.temperatureUnit();
    const auto forecasts = state.forecasts.shared();
    if (m_keyInputs && m_keyInputs->forecasts.lock() == forecasts && m_keyInputs->minute == minute
        && m_keyInputs->collect == collect && m_keyInputs->unit == unit)
        return m_key;
    m_key.clear();
    m_key.reserve(32 * forecasts->size() + 64);
    for (const auto& forecast : *forecasts)
        fmt::format_to(std::back_inserter(m_key), "{}{}", rawValue(forecast.source), unixSeconds(forecast.fetchedAt));
    fmt::format_to(std::back_inserter(m_key), "|{}|{}|{}", minute, collect, rawValue(unit));
    m_keyInputs = KeyInputs { .forecasts = forecasts, .minute = minute, .collect = collect, .unit = unit };
    return m_key;
}

std::optional<CombinedPoint> WeatherStatusItem::currentPoint(double nowUnixSeconds) const
{
    const auto& forecasts = m_model.state().forecasts;
    const Date now = dateFromUnixSeconds(nowUnixSeconds);
    auto moment = ForecastMoment::of(forecasts, now);
    if (m_currentPoint && m_currentPoint->moment.sameAs(moment))
        return m_currentPoint->point;
    const auto points = WeatherBlend::combine(forecasts, now, kBlendHours);
    m_currentPoint = KeptPoint { .moment = std::move(moment),
        .point = points.empty() ? std::nullopt : std::optional(points.front()) };
    return m_currentPoint->point;
}

std::string WeatherStatusItem::title(double nowUnixSeconds) const
{
    return titleFor(m_store.forecast(), m_store.settings(), nowUnixSeconds);
}

std::string WeatherStatusItem::titleFor(
    const std::optional<ConsensusForecast>& consensus, WeatherSettings settings, double nowUnixSeconds) const
{
    if (!m_model.state().settings.weather.collect)
        return "Paused";
    settings.showConditionInMenuBar = true;
    auto text = WeatherFormatting::menuBarText(consensus, settings);
    if (consensus && consensus->current)
        if (const auto point = currentPoint(nowUnixSeconds))
            fmt::format_to(std::back_inserter(text), " \u00b7 {}", WeatherFormatting::menuBarAgreement(*point));
    return text;
}

StatusItemFace WeatherStatusItem::render(const StatusItemContext& context) const
{
    const auto settings = m_store.settings();
    const auto consensus = m_store.forecast();
    const QSizeF slot(std::clamp(context.slot.width(), kSmallestSlot, kLargestSlot),
        std::clamp(context.slot.height(), kSmallestSlot, kLargestSlot));
    const QString toolTip = consensus ? QString::fromStdString(titleFor(consensus, settings, context.nowUnixSeconds)
                                + "\n" + consensus->nextPrecipitationSummary)
                                      : QString::fromUtf8(kName);

    auto image = MenuBarCanvas::make(slot, context.pixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!m_model.state().settings.weather.collect) {
        drawPaused(painter, QRectF(QPointF(0, 0), slot), context.foreground);
        painter.end();
        return { std::move(image), toolTip };
    }

    const auto temperature
        = QString::fromStdString(WeatherFormatting::menuBarTemperature(consensus, settings.temperatureUnit));
    const double pixel = 1 / context.pixelRatio;
    const double room = slot.width() - 2 * (kInset + pixel);
    if (slot.height() < kSmallestStacked) {
        const auto font = MenuBarCanvas::fittedFont(temperature, slot.height() * kSmallFaceFont, kSmallestFont, room)
                              .value_or(MenuBarCanvas::systemFont(kSmallestFont, QFont::DemiBold));
        MenuBarCanvas::drawCentred(painter, QRectF(QPointF(0, 0), slot), temperature, font, context.foreground);
        painter.end();
        return { std::move(image), toolTip };
    }

    // The condition symbol over the temperature, both as large as the square takes.
    // The line's height follows the largest size, so the symbol keeps its size whatever the text.
    const auto lineHeight = [&](double size) {
        return MenuBarCanvas::metrics(MenuBarCanvas::systemFont(size, QFont::DemiBold))
                   .tightBoundingRect(QStringLiteral("0"))
                   .height()
            + 2 * pixel;
    };
    double largest = std::max(kSmallestFont, std::floor(slot.height() * kTemperatureShare * 2) / 2);
    while (largest > kSmallestFont && lineHeight(largest) > slot.height() * (1 - kSymbolShare))
        largest -= 0.5;
    const auto font = MenuBarCanvas::fittedFont(temperature, largest, kSmallestFont, room)
                          .value_or(MenuBarCanvas::systemFont(kSmallestFont, QFont::DemiBold));
    const double textHeight = lineHeight(largest);
    // The symbol's ink fills the whole band above the temperature, a pixel in from its sides for
    // the plate's ring: most symbols are wider than tall, and in a square of the band's height a
    // 16-pixel face drew them a few pixels across.
    const QRectF band(pixel, 0, slot.width() - 2 * pixel, slot.height() * (1 - kGap) - textHeight);
    const auto sky = WeatherConditionIcon::currentSky(consensus, dateFromUnixSeconds(context.nowUnixSeconds));
    WeatherConditionIcon::paint(painter, WeatherConditionIcon::inkFittedSquare(sky.condition, sky.isDaylight, band),
        sky.condition, WeatherConditionIconStyle::flatIn(context.foreground), sky.isDaylight);
    const QRectF line(0, slot.height() - textHeight, slot.width(), textHeight);
    MenuBarCanvas::drawCentred(painter, line, temperature, font, context.foreground);
    painter.end();
    return { std::move(image), toolTip };
}

QWidget* WeatherStatusItem::makeDropdown(const StatusDropdownHooks& hooks)
{
    return new WeatherMenuPopover(m_model, m_store, hooks);
}

void WeatherStatusItem::refresh()
{
    if (canRefresh())
        m_store.refresh();
}

bool WeatherStatusItem::canRefresh() const
{
    // A pass under way is already the refresh asked for; starting it again would only lengthen
    // the wait by what it has run.
    return !m_store.isBusy();
}

} // namespace tallyvane
