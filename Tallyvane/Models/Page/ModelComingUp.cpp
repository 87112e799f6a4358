#include "Tallyvane/Models/Page/ModelComingUp.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Models/Page/ComingUpTexts.h"
#include "Tallyvane/Models/Page/SectionColumn.h"

namespace tallyvane::ModelComingUp {

namespace {

QLabel* comingUpLabel(
    const std::string& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* label = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*label, style, tone, weight);
    return label;
}

QWidget* eventRow(const ModelResetEvent& event, Date now, const ModelTimeFormat& format, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(10);
    auto* dot = comingUpLabel("●", TextStyle::caption, Tone::primary, row);
    TextStyles::applyColor(*dot, MeterChartStyle::providerColor(event.kind.rawValue));
    layout->addWidget(dot, 0, Qt::AlignTop);

    auto* what = new QWidget(row);
    auto* whatLayout = new QVBoxLayout(what);
    whatLayout->setContentsMargins(0, 0, 0, 0);
    whatLayout->setSpacing(2);
    whatLayout->addWidget(comingUpLabel(event.title, TextStyle::body, Tone::primary, what, QFont::DemiBold));
    whatLayout->addWidget(comingUpLabel(event.detail, TextStyle::caption, Tone::secondary, what));
    layout->addWidget(what, 1);

    auto* when = new QWidget(row);
    auto* whenLayout = new QVBoxLayout(when);
    whenLayout->setContentsMargins(0, 0, 0, 0);
    whenLayout->setSpacing(2);
    auto* time
        = comingUpLabel(ComingUpTexts::resetTime(event.time, now, now, format), TextStyle::body, Tone::primary, when);
    time->setAlignment(Qt::AlignRight);
    whenLayout->addWidget(time);
    auto* countdown
        = comingUpLabel(ComingUpTexts::countdown(event.time, now), TextStyle::caption, Tone::secondary, when);
    countdown->setAlignment(Qt::AlignRight);
    whenLayout->addWidget(countdown);
    layout->addSpacing(8);
    layout->addWidget(when, 0, Qt::AlignTop);
    return row;
}

} // namespace

QWidget* build(const std::vector<ModelResetEvent>& events, Date now, const ModelTimeFormat& format)
{
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (events.empty())
        layout->addWidget(comingUpLabel("No upcoming resets", TextStyle::body, Tone::secondary, list));
    for (std::size_t i = 0; i < events.size(); ++i) {
        layout->addWidget(eventRow(events[i], now, format, list));
        if (i + 1 < events.size()) {
            layout->addWidget(listDivider(QStringLiteral("comingUpDivider"), list));
        }
    }
    return list;
}

namespace {

Date listNow(const ModelPageContext& context)
{
    return context.all.empty() ? context.now : context.all.front().now;
}

} // namespace

std::string signature(const ModelPageContext& context)
{
    const Date now = listNow(context);
    SectionSignature signature;
    for (const auto& event : resetEvents(context.all))
        signature.add(event.kind.rawValue)
            .add(event.title)
            .add(event.detail)
            .add(ComingUpTexts::resetTime(event.time, now, now, context.format))
            .add(ComingUpTexts::countdown(event.time, now));
    return signature.take();
}

QWidget* section(const ModelPageContext& context, std::optional<QString> subtitle)
{
    const Date now = listNow(context);
    return new InsightSection(QStringLiteral("Coming up"), std::move(subtitle), std::nullopt,
        build(resetEvents(context.all), now, context.format));
}

} // namespace tallyvane::ModelComingUp
