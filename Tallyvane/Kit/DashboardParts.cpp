/*
 * Builds small widgets for dashboard sections: a rule, a scrolling column, a tinted symbol, a
 * header with a picker, and title and value rows. Each builder gives its widgets a Qt parent,
 * which owns them, and returns what the caller needs to go on. detailRow and setDetailRow work as
 * a pair, linked only by the object names of the two labels.
 */
#include "Tallyvane/Kit/DashboardParts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/Hairline.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Kit/RoundedPanel.h"

namespace tallyvane::DashboardParts {

QFrame* divider(QWidget* parent)
{
    auto* line = new Hairline(parent);
    TextStyles::applyColor(*line, [] { return secondaryAt(0.25f); });
    return line;
}

ScrollingColumn scrollingColumn(QWidget* parent, int margin, int spacing)
{
    auto* area = new QScrollArea(parent);
    // Makes the content follow the viewport's width; with the horizontal bar off, wider content
    // could not be reached by a bar.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Only a child of the area so far; it scrolls once the caller passes it to setWidget.
    auto* content = new QWidget(area);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);
    return { area, content, column };
}

QLabel* symbolLabel(const std::string& symbol, double points, std::function<QColor()> colour, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    // Scales from the size of the font PointFont returns, not from points directly, so the symbol
    // matches the text beside it: a 10-point font gives a box of 14.
    const double side = PointFont::font(points).pointSizeF() * 1.4;
    Symbols::showTinted(*icon, symbol, QSizeF(side, side), std::move(colour));
    icon->setAccessibleName({});
    return icon;
}

SegmentedPicker* pickerHeader(QBoxLayout* into, const std::string& title, const QString& pickerLabel,
    const SegmentedPicker::Choices& choices, int width, const std::string& current, QWidget* parent)
{
    auto* header = new QHBoxLayout;
    header->addWidget(PointFont::label(title, 13, Tone::primary, parent, QFont::DemiBold));
    header->addStretch(1);
    auto* picker = new SegmentedPicker(pickerLabel, choices, parent);
    // Short titles share the given width rather than each keeping the style's least button width.
    picker->allowNarrowButtons();
    picker->setWidth(width);
    picker->setCurrent(current);
    header->addWidget(picker);
    // The header layout is created without a parent; into takes ownership of it here.
    into->addLayout(header);
    return picker;
}

QWidget* detailRow(const std::string& title, const std::string& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* titleLabel = TextStyles::plainLabel(QString::fromStdString(title), row);
    // setDetailRow finds the labels by these names, so a name changed in one place only would
    // leave that text silently stale.
    titleLabel->setObjectName(QStringLiteral("detailTitle"));
    TextStyles::applyColor(*titleLabel, Tone::secondary);
    titleLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(titleLabel, 0, Qt::AlignTop);
    // This gap and the value both stretch by 1 and the title by 0, so spare width goes to them and
    // not to the title.
    layout->addStretch(1);
    auto* valueLabel = TextStyles::plainLabel(QString::fromStdString(value), row);
    valueLabel->setObjectName(QStringLiteral("detailValue"));
    valueLabel->setWordWrap(true);
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(valueLabel, 1, Qt::AlignTop);
    return row;
}

void setDetailRow(QWidget& row, const std::string& title, const std::string& value)
{
    for (const auto& [name, text] : { std::pair { "detailTitle", &title }, std::pair { "detailValue", &value } }) {
        // Direct children only, which both labels are, so a label of the same name nested deeper
        // is not picked up. A row lacking one gives null and is skipped.
        auto* label = row.findChild<QLabel*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
        const auto shown = QString::fromStdString(*text);
        if (label && label->text() != shown)
            label->setText(shown);
    }
}

} // namespace tallyvane::DashboardParts
