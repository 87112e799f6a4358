#include "Tallyvane/Models/Page/ModelsSummaryPage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Models/ModelInsightTexts.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/Page/LegendSwatch.h"
#include "Tallyvane/Models/Page/ModelComingUp.h"

namespace tallyvane::ModelsSummaryPage {

namespace {

constexpr double kLocalPeriodSeconds = 2'592'000;

QLabel* summaryLabel(
    const std::string& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* label = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*label, style, tone, weight);
    return label;
}

// The weekly bar: the track, the marker of the expected peak, the fill of the week's use.
class WeeklyBar : public QWidget {
public:
    WeeklyBar(QColor color, std::optional<double> fill, std::optional<double> marker, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
        , m_fill(fill)
        , m_marker(marker)
    {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto capsule = [&](double capsuleWidth, QColor fill) {
            QPainterPath path;
            path.addRoundedRect(QRectF(0, 0, capsuleWidth, height()), height() / 2.0, height() / 2.0);
            painter.fillPath(path, fill);
        };
        capsule(width(), withOpacity(systemColor(SystemColor::secondaryLabel), 0.12));
        if (m_marker)
            capsule(width() * *m_marker / 100, withOpacity(m_color, 0.28));
        if (m_fill)
            capsule(fillWidth(*m_fill, width()), m_color);
    }

private:
    QColor m_color;
    std::optional<double> m_fill;
    std::optional<double> m_marker;
};

// A whole provider row is one button.
class ProviderRow : public QWidget {
public:
    ProviderRow(std::function<void()> action, QWidget* parent)
        : QWidget(parent)
        , m_action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action();
    }

private:
    std::function<void()> m_action;
};

QWidget* providerRow(const ModelInsights& insights, const ModelPageContext& context, const Open& open, QWidget* parent)
{
    const auto content = row(insights, context);
    const QColor color = MeterChartStyle::providerColor(insights.kind.rawValue);
    const ModelKind kind = insights.kind;
    auto* rowWidget = new ProviderRow([open, kind] { open(kind); }, parent);
    rowWidget->setAccessibleName(QString::fromStdString(kind.displayName()));
    auto* layout = new QHBoxLayout(rowWidget);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(16);

    auto* name = new QWidget(rowWidget);
    auto* nameLayout = new QHBoxLayout(name);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(8);
    auto* dot = new QLabel(QStringLiteral("●"), name);
    TextStyles::applyColor(*dot, color);
    nameLayout->addWidget(dot);
    nameLayout->addWidget(summaryLabel(kind.displayName(), TextStyle::body, Tone::primary, name, QFont::DemiBold), 1);
    name->setFixedWidth(110);
    layout->addWidget(name);

    auto* weekly = new QWidget(rowWidget);
    auto* weeklyLayout = new QVBoxLayout(weekly);
    weeklyLayout->setContentsMargins(0, 0, 0, 0);
    weeklyLayout->setSpacing(5);
    weeklyLayout->addWidget(new WeeklyBar(color, content.fill, content.marker, weekly));
    weeklyLayout->addWidget(summaryLabel(content.caption, TextStyle::caption, Tone::secondary, weekly));
    layout->addWidget(weekly, 1);

    auto* verdict = new QWidget(rowWidget);
    auto* verdictLayout = new QVBoxLayout(verdict);
    verdictLayout->setContentsMargins(0, 0, 0, 0);
    verdictLayout->setSpacing(2);
    auto* headline = summaryLabel(content.headline, TextStyle::body, Tone::primary, verdict, QFont::DemiBold);
    if (content.warning)
        TextStyles::applyColor(*headline, systemColor(SystemColor::orange));
    headline->setWordWrap(true);
    verdictLayout->addWidget(headline);
    auto* second = summaryLabel(content.secondLine, TextStyle::caption, Tone::secondary, verdict);
    second->setWordWrap(true);
    verdictLayout->addWidget(second);
    layout->addWidget(verdict, 1);

    auto* reset = summaryLabel(content.reset, TextStyle::caption, Tone::secondary, rowWidget);
    reset->setFixedWidth(170);
    reset->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(reset);
    layout->addWidget(summaryLabel("›", TextStyle::caption, Tone::tertiary, rowWidget));
    return rowWidget;
}

QWidget* providerTable(const ModelPageContext& context, const Open& open)
{
    const auto secondary = [](double opacity) {
        return [opacity] { return withOpacity(systemColor(SystemColor::secondaryLabel), opacity); };
    };
    auto* table = new RoundedPanel({ 10, secondary(0.06), secondary(0.14), 1 });
    auto* layout = new QVBoxLayout(table);
    layout->setContentsMargins(16, 4, 16, 4);
    layout->setSpacing(0);
    for (std::size_t i = 0; i < context.all.size(); ++i) {
        layout->addWidget(providerRow(context.all[i], context, open, table));
        if (i + 1 < context.all.size()) {
            layout->addWidget(listDivider(QStringLiteral("providerDivider"), table));
        }
    }
    return table;
}

QWidget* localActivity(const ModelPageContext& context, const LedgerOf& ledger)
{
    auto series = localSeries(ledger, context.now, context.calendar);
    QWidget* content = nullptr;
    if (series.empty()) {
        auto* hint = summaryLabel("Connect a usage log on Codex or Claude", TextStyle::body, Tone::secondary, nullptr);
        hint->setContentsMargins(0, 8, 0, 8);
        content = hint;
    } else {
        const ModelDailyBars bars { std::move(series), 30, 190 };
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* chart = new ChartView(box);
        chart->setCalendar(context.calendar);
        chart->setContent(bars.content(context.now, context.calendar, context.format));
        chart->setFixedHeight(int(bars.height));
        layout->addWidget(chart);
        if (bars.showsLegend()) {
            std::vector<LegendSwatch> swatches;
            for (const auto& entry : bars.series)
                swatches.push_back({ entry.color, entry.name });
            layout->addWidget(legendRow(swatches, box));
        }
        content = box;
    }
    return new InsightSection(QStringLiteral("Local activity by day"), QStringLiteral("This computer · last 30 days"),
        QStringLiteral(
            "Tokens recorded on this computer by Codex and Claude Code. The two tools count tokens differently, "
            "so compare timing rather than bar heights."),
        content);
}

} // namespace

double fillWidth(double used, double width)
{
    if (!std::isfinite(used))
        return 3;
    return std::max(std::min(used, 100.0) * width / 100, 3.0);
}

Row row(const ModelInsights& insights, const ModelPageContext& context)
{
    Row result;
    result.caption = "Weekly · ";
    if (insights.weekly) {
        result.caption += ModelTexts::percentText(insights.weekly->used);
        if (!insights.isFresh())
            result.caption += " (last)";
        result.fill = insights.weekly->used;
        if (insights.weekly->reset)
            result.reset = "Resets " + ModelTexts::timeText(*insights.weekly->reset, context.now, context.format);
    } else {
        result.caption += "no reading";
    }
    const auto typical = insights.cycleStatistics();
    const auto projected = insights.projection ? insights.projection->highestAtReset() : std::nullopt;
    if (projected)
        result.marker = std::min(*projected, 100.0);
    else if (typical)
        result.marker = std::min(*typical, 100.0);
    const auto verdict = ModelInsightTexts::weeklyCapInsight(insights, context.now, context.format);
    result.headline = verdict.headline;
    result.warning = verdict.tone == InsightAnswer::Tone::warning;
    if (typical)
        result.secondLine = "Typical peak ≈ " + ModelTexts::percentText(*typical);
    else if (!insights.isFresh())
        result.secondLine = ModelInsightTexts::statusLine(insights, context.now, context.format);
    else if (insights.shortWindow)
        result.secondLine = "5-hour " + ModelTexts::percentText(insights.shortWindow->used);
    return result;
}

std::vector<ModelDailyBars::Series> localSeries(const LedgerOf& ledger, Date now, const Calendar& calendar)
{
    std::vector<ModelDailyBars::Series> series;
    const Date since = now - Seconds(kLocalPeriodSeconds);
    for (const auto tool : kLocalUsageTools) {
        const LocalUsageHourIndex* found = ledger ? ledger(tool) : nullptr;
        if (!found)
            continue;
        const bool codex = tool == LocalUsageTool::codex;
        series.push_back({ std::string(displayName(tool)), MeterChartStyle::providerColor(codex ? "codex" : "claude"),
            found->dailyTotals(since, calendar) });
    }
    return series;
}

QWidget* build(const ModelPageContext& context, const LedgerOf& ledger, const Open& open,
    const std::function<QWidget*()>& capacity)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(summaryLabel("Models", TextStyle::title2, Tone::primary, page, QFont::DemiBold));
    layout->addWidget(providerTable(context, open));
    if (capacity)
        layout->addWidget(capacity());
    layout->addWidget(
        placeBeside(localActivity(context, ledger), ModelComingUp::section(context, std::nullopt), context));
    layout->addStretch(1);
    return page;
}

} // namespace tallyvane::ModelsSummaryPage
