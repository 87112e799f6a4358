#include "Tallyvane/Weather/Analysis/AirQualityAttribution.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Weather/Widgets/WebLink.h"

namespace tallyvane {

AirQualityAttribution::AirQualityAttribution(QWidget* parent)
    : QWidget(parent)
    , m_link(new QPushButton(this))
    , m_times(TextStyles::plainLabel({}, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The link is drawn as bare text: a button's padding would indent it and move its baseline off
    // the times' baseline.
    m_link->setFlat(true);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setStyleSheet(QStringLiteral("QPushButton { padding: 0; border: none; text-align: left; }"));
    TextStyles::apply(*m_link, TextStyle::caption);
    TextStyles::applyColor(*m_link, QPalette::Link);
    connect(m_link, &QPushButton::clicked, this, [this] { WebLink::open(m_url); });
    // Both from the row's top, so the first lines share a baseline. The times take the rest of
    // the row, so they wrap only where the row is narrower than they are.
    row->addWidget(m_link, 0, Qt::AlignTop);
    TextStyles::apply(*m_times, TextStyle::caption, Tone::secondary);
    m_times->setWordWrap(true);
    m_times->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(m_times, 1, Qt::AlignTop);
}

void AirQualityAttribution::set(const std::string& linkText, const std::string& url, const std::string& times)
{
    if (const QString link = TextStyles::plainButtonText(QString::fromStdString(linkText)); m_link->text() != link)
        m_link->setText(link);
    m_url = url;
    if (const QString shown = QString::fromStdString(times); m_times->text() != shown)
        m_times->setText(shown);
}

} // namespace tallyvane
