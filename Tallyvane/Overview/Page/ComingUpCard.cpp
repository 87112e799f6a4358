#include "Tallyvane/Overview/Page/ComingUpCard.h"

#include <QHBoxLayout>
#include <QLabel>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Overview/Page/OverviewSectionTexts.h"

namespace tallyvane {

ComingUpCard::ComingUpCard(const OverviewBriefing& brief, QWidget* parent)
    : RoundedPanel({ .radius = 12, .fill = [] { return primaryAt(0.05F); }, .border = {}, .borderWidth = 1 }, parent)
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(16, 12, 16, 12);
    m_row->setSpacing(20);
    auto* heading = TextStyles::plainLabel(QStringLiteral("Coming up"), this);
    TextStyles::apply(*heading, TextStyle::headline, Tone::secondary);
    m_row->addWidget(heading);
    setBrief(brief);
}

void ComingUpCard::buildEvents(std::size_t count)
{
    delete m_events;
    m_parts.clear();
    m_events = new QWidget(this);
    auto* row = new QHBoxLayout(m_events);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    if (count == 0) {
        auto* nothing = TextStyles::plainLabel(QStringLiteral("Nothing scheduled"), m_events);
        TextStyles::apply(*nothing, TextStyle::body, Tone::secondary);
        row->addWidget(nothing);
        row->addStretch(1);
    }
    for (std::size_t index = 0; index < count; ++index) {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        Event event { new ElidedLabel(Qt::ElideRight, QString(), m_events),
            new ElidedLabel(Qt::ElideRight, QString(), m_events) };
        TextStyles::apply(*event.title, TextStyle::body);
        TextStyles::apply(*event.detail, TextStyle::body, Tone::secondary);
        line->addWidget(event.title);
        line->addWidget(event.detail, 1);
        row->addLayout(line, 1);
        m_parts.push_back(event);
    }
    m_row->addWidget(m_events, 1);
    m_built = true;
}

void ComingUpCard::setBrief(const OverviewBriefing& brief)
{
    const auto events = OverviewSectionTexts::comingUp(brief);
    if (!m_built || events.size() != m_parts.size())
        buildEvents(events.size());
    QStringList spoken { QStringLiteral("Coming up") };
    if (events.empty())
        spoken << QStringLiteral("Nothing scheduled");
    for (std::size_t index = 0; index < events.size(); ++index) {
        const auto& event = *events[index];
        const auto detail = OverviewSectionTexts::comingUpDetail(event);
        m_parts[index].title->setFullText(QString::fromStdString(event.title));
        m_parts[index].detail->setFullText(QString::fromStdString(detail));
        spoken << QString::fromStdString(event.title + detail);
    }
    setAccessibleName(spoken.join(QStringLiteral(", ")));
}

} // namespace tallyvane
