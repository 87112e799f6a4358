#include "Tallyvane/Weather/Dashboard/MacPopoverDaily.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"

namespace tallyvane {

namespace {

// The day's span on the shared scale: a faint capsule track with the blue span over it.
class DayRangeBar : public QWidget {
public:
    DayRangeBar(DailyForecast day, std::pair<double, double> range, QWidget* parent)
        : QWidget(parent)
        , m_day(day)
        , m_range(range)
    {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor track = TextStyles::color(Tone::primary);
        track.setAlphaF(0.06f);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
        const auto bar = DailyListContent::bar(m_day, m_range, width());
        painter.setBrush(MeterChartStyle::blue().resolve());
        painter.drawRoundedRect(QRectF(bar.offset, 0, bar.width, height()), 2, 2);
    }

private:
    DailyForecast m_day;
    std::pair<double, double> m_range;
};

QLabel* fixedLabel(
    const std::string& text, double points, Tone tone, int width, Qt::Alignment alignment, QWidget* parent)
{
    auto* label = PointFont::label(text, points, tone, parent);
    label->setFixedWidth(width);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

MacPopoverDaily::MacPopoverDaily(QWidget* parent)
    : QWidget(parent)
    , m_settings(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour, {}, true, false, 12, 16, 30, {},
          WeatherSettings::currentProviderCatalogVersion, true, true, true, false)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->addWidget(PointFont::label("Daily forecast", 11, Tone::primary, this, QFont::DemiBold));
    header->addStretch(1);
    auto* legend = PointFont::label("Peak rain chance \u00b7 low / high", 11, Tone::secondary, this);
    legend->setToolTip(QStringLiteral("Highest hourly precipitation probability in this day\u2019s available forecast. "
                                      "It is not the probability of any rain across the whole day."));
    header->addWidget(legend);
    m_column->addLayout(header);
    rebuild();
}

void MacPopoverDaily::setValues(std::vector<DailyForecast> days, const WeatherSettings& settings, Date now)
{
    m_days = std::move(days);
    m_settings = settings;
    m_now = now;
    rebuild();
}

void MacPopoverDaily::toggleDay(Date date)
{
    if (!m_expanded.erase(date))
        m_expanded.insert(date);
    rebuild();
}

void MacPopoverDaily::toggleShowsAll()
{
    m_showsAll = !m_showsAll;
    rebuild();
}

void MacPopoverDaily::rebuild()
{
    // A row's own click rebuilds the list, so the former rows go once that click has returned.
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_rows.clear();
    m_showMore = nullptr;
    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(4);
    const auto range = DailyListContent::temperatureRange(m_days);
    const auto shown = DailyListContent::shownCount(m_days.size(), m_showsAll);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& day = m_days[i];
        const auto texts = DailyListContent::row(day, m_settings, m_now);
        const bool open = m_expanded.count(day.date) > 0;
        auto* button = new QPushButton(m_body);
        button->setFlat(true);
        button->setMinimumHeight(30);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(QString::fromStdString(texts.accessibleLabel));
        button->setAccessibleDescription(open ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(7);
        row->addWidget(fixedLabel(texts.name, 12, Tone::primary, 43, Qt::AlignLeft, button));
        auto* icon = new QLabel(button);
        icon->setPixmap(QPixmap::fromImage(WeatherConditionIcon::image(
            day.condition, 26, WeatherConditionIconStyle::rich(), true, devicePixelRatioF())));
        row->addWidget(icon);
        auto* rain = fixedLabel(texts.rain, 10, Tone::primary, 30, Qt::AlignHCenter, button);
        TextStyles::applyColor(*rain, MeterChartStyle::blue().resolve());
        row->addWidget(rain);
        row->addWidget(fixedLabel(texts.low, 12, Tone::secondary, 28, Qt::AlignRight, button));
        row->addWidget(new DayRangeBar(day, range, button), 1);
        row->addWidget(fixedLabel(texts.high, 12, Tone::primary, 28, Qt::AlignRight, button));
        connect(button, &QPushButton::clicked, this, [this, date = day.date] { toggleDay(date); });
        body->addWidget(button);
        m_rows.push_back(button);
        if (open) {
            auto* box = new QWidget(m_body);
            auto* lines = new QVBoxLayout(box);
            lines->setContentsMargins(8, 8, 8, 8);
            lines->setSpacing(4);
            for (const auto& detail : texts.details)
                lines->addWidget(PointFont::label(detail, 11, Tone::secondary, box));
            RoundedPanel::Style style;
            style.radius = 6;
            style.fill = [] {
                QColor fill = TextStyles::color(Tone::primary);
                fill.setAlphaF(0.04f);
                return fill;
            };
            auto* panel = new RoundedPanel(style, m_body);
            auto* inner = new QVBoxLayout(panel);
            inner->setContentsMargins(0, 0, 0, 0);
            inner->addWidget(box);
            body->addWidget(panel);
        }
    }
    if (const auto title = DailyListContent::showMoreTitle(m_days.size(), m_showsAll)) {
        m_showMore = new QPushButton(QString::fromStdString(*title), m_body);
        m_showMore->setFlat(true);
        m_showMore->setFont(PointFont::font(11));
        TextStyles::applyColor(*m_showMore, TextStyles::color(Tone::secondary));
        m_showMore->setStyleSheet(QStringLiteral("text-align: left;"));
        m_showMore->setAccessibleDescription(m_showsAll ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
        connect(m_showMore, &QPushButton::clicked, this, &MacPopoverDaily::toggleShowsAll);
        body->addSpacing(4);
        body->addWidget(m_showMore);
    }
    m_column->addWidget(m_body);
}

} // namespace tallyvane
