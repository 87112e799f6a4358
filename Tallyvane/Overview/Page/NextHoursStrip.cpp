/*
 * Builds a heading row over a row of hour columns, all in the constructor: nextHoursHeader makes
 * the heading, then hourColumn makes a cell per entry of the content, which hourCell fills with
 * labels from stripLabel. The content is read only during construction and no pointer to a part is
 * kept, so showing new figures takes a new strip. An empty column list leaves the heading alone.
 */
#include "Tallyvane/Overview/Page/NextHoursStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"

namespace tallyvane {

namespace {

QLabel* stripLabel(const std::string& text, TextStyle style, Tone tone, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*label, style, tone);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// "Next 8 hours" at the start, the sources' agreement at the end.
QHBoxLayout* nextHoursHeader(const NextHoursStripContent& content, QWidget* parent)
{
    // Created without a parent: the constructor's addLayout call takes ownership of it.
    auto* header = new QHBoxLayout;
    auto* title = TextStyles::plainLabel(QStringLiteral("Next 8 hours"), parent);
    TextStyles::apply(*title, TextStyle::callout, Tone::secondary);
    header->addWidget(title);
    // The stretch takes the spare width, which pushes the agreement to the far end; without an
    // agreement the title stays at the start.
    header->addStretch(1);
    if (content.agreement) {
        auto* agreement = TextStyles::plainLabel(QString::fromStdString(*content.agreement), parent);
        TextStyles::apply(*agreement, TextStyle::callout, Tone::secondary);
        header->addWidget(agreement);
    }
    return header;
}

// One hour's content, top to bottom: time, condition icon, temperature, rain chance.
void hourCell(const NextHoursStripContent::Column& column, QVBoxLayout* stack, QWidget* cell)
{
    stack->addWidget(stripLabel(column.time, TextStyle::callout, Tone::secondary, cell));
    // The temperature starts under a storm's bolt.
    auto* icon = new ConditionIconLabel(22, cell);
    icon->holdReach();
    icon->set(column.condition, column.daylight, cell->devicePixelRatioF());
    stack->addWidget(icon, 0, Qt::AlignHCenter);
    stack->addWidget(stripLabel(column.temperature, TextStyle::headline, Tone::primary, cell));
    auto* rain = stripLabel(column.rain, TextStyle::subheadline, Tone::primary, cell);
    // Set after stripLabel has applied its tone, so that the blue is the colour that remains.
    TextStyles::applyColor(*rain, MeterChartStyle::blue());
    stack->addWidget(rain);
}

// The hour's stack, spoken as one element.
QWidget* hourColumn(const NextHoursStripContent::Column& column, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    AccessibleElement::combine(*cell);
    cell->setAccessibleName(QString::fromStdString(column.spokenLabel));
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);
    hourCell(column, stack, cell);
    return cell;
}

} // namespace

NextHoursStrip::NextHoursStrip(const NextHoursStripContent& content, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addLayout(nextHoursHeader(content, this));
    auto* hours = new QHBoxLayout;
    hours->setSpacing(0);
    // Equal stretch factors and no spacing share the width evenly while every column fits: 640
    // pixels over eight columns give 80 each.
    for (const auto& hour : content.columns)
        hours->addWidget(hourColumn(hour, this), 1);
    column->addLayout(hours);
}

} // namespace tallyvane
