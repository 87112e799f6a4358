#include "Tallyvane/Overview/Page/MeterPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Overview/Page/ConnectionLine.h"
#include "Tallyvane/Overview/Page/DayChart.h"
#include "Tallyvane/Overview/Page/HourStripView.h"
#include "Tallyvane/Overview/Page/ReadoutValueLabel.h"
#include "Tallyvane/Overview/Page/StateTag.h"
#include "Tallyvane/Overview/Page/TopList.h"

namespace tallyvane {

namespace {

QColor badgeColor(OverviewMeter meter)
{
    switch (meter) {
    case OverviewMeter::models:
        return MeterChartStyle::claude();
    case OverviewMeter::network:
        return MeterChartStyle::blue();
    case OverviewMeter::system:
        return MeterChartStyle::purple();
    case OverviewMeter::weather:
        return systemColor(SystemColor::yellow);
    }
    return MeterChartStyle::blue();
}

std::string_view badgeSymbol(OverviewMeter meter)
{
    switch (meter) {
    case OverviewMeter::models:
        return "gauge.with.dots.needle.50percent";
    case OverviewMeter::network:
        return "arrow.up.arrow.down";
    case OverviewMeter::system:
        return "cpu";
    case OverviewMeter::weather:
        return "sun.max.fill";
    }
    return "cpu";
}

// The meter's symbol in white on a 24-point rounded square of its colour, lighter at the top.
class MeterBadge : public QWidget {
public:
    MeterBadge(OverviewMeter meter, QWidget* parent)
        : QWidget(parent)
        , m_meter(meter)
    {
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = badgeColor(m_meter);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, colour.lighter(118));
        gradient.setColorAt(1, colour);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(rect(), 6, 6);
        const QImage symbol = Symbols::tinted(badgeSymbol(m_meter), QSizeF(14, 14), devicePixelRatioF(), Qt::white);
        if (!symbol.isNull())
            painter.drawImage(QRectF(5, 5, 14, 14), symbol);
    }

private:
    OverviewMeter m_meter;
};

QLabel* panelLabel(
    const std::string& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* label = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*label, style, tone, weight);
    return label;
}

QWidget* header(const MeterCardContent& content, std::function<void()> open, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    layout->addWidget(new MeterBadge(content.meter, row));
    const auto name = MeterCards::meterName(content.meter);
    layout->addWidget(panelLabel(name, TextStyle::title3, Tone::primary, row, QFont::DemiBold));
    layout->addWidget(new StateTag(content.tone, row));
    if (content.reason) {
        auto* reason = panelLabel(*content.reason, TextStyle::callout, Tone::secondary, row);
        reason->setToolTip(TextStyles::plainToolTip(reason->text()));
        // One line, cut at the panel's edge rather than widening it.
        reason->setMinimumWidth(0);
        reason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(reason, 1);
    } else {
        layout->addStretch(1);
    }
    layout->addSpacing(8);
    auto* link = new QPushButton(TextStyles::plainButtonText(QString::fromStdString("Open " + name)), row);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    TextStyles::applyColor(*link, systemColor(SystemColor::blue));
    QObject::connect(link, &QPushButton::clicked, row, [open = std::move(open)] {
        if (open)
            open();
    });
    layout->addWidget(link);
    return row;
}

QWidget* lead(const MeterCardContent& content, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* value = panelLabel(content.leadValue, TextStyle::title2, Tone::primary, row, QFont::DemiBold);
    QFont big = value->font();
    big.setPointSizeF(big.pointSizeF() * 1.45);
    value->setFont(big);
    layout->addWidget(value, 0, Qt::AlignBaseline);
    auto* text = panelLabel(content.leadText, TextStyle::body, Tone::secondary, row);
    text->setWordWrap(true);
    layout->addWidget(text, 1, Qt::AlignBaseline);
    row->setAccessibleName(QString::fromStdString(content.leadValue + " " + content.leadText));
    return row;
}

QWidget* readoutCell(const Readout& readout, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1);
    stack->addWidget(panelLabel(readout.label, TextStyle::callout, Tone::secondary, cell));
    auto* value = new ReadoutValueLabel(QString::fromStdString(readout.value), cell);
    TextStyles::apply(*value, TextStyle::title3, Tone::primary, QFont::DemiBold);
    TextStyles::applyColor(*value, MeterPanel::readoutColor(readout));
    stack->addWidget(value);
    if (readout.note) {
        auto* note = panelLabel(*readout.note, TextStyle::callout, Tone::secondary, cell);
        note->setWordWrap(true);
        stack->addWidget(note);
    }
    stack->addStretch(1);
    cell->setMinimumWidth(90);
    cell->setAccessibleName(QString::fromStdString(
        readout.label + ": " + readout.value + (readout.note ? ", " + *readout.note : std::string())));
    return cell;
}

QWidget* readoutGrid(const std::vector<Readout>& readouts, QWidget* parent)
{
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(14);
    layout->setVerticalSpacing(12);
    for (int column = 0; column < 3; ++column)
        layout->setColumnStretch(column, 1);
    for (std::size_t index = 0; index < readouts.size(); ++index)
        layout->addWidget(readoutCell(readouts[index], grid), static_cast<int>(index / 3), static_cast<int>(index % 3));
    return grid;
}

} // namespace

MeterPanel::MeterPanel(
    const MeterCardContent& content, std::function<void()> open, const MenuAppIcon::IconLookup& icons, QWidget* parent)
    : RoundedPanel({ .radius = 12, .fill = [] { return primaryAt(0.05F); }, .border = {}, .borderWidth = 1 }, parent)
{
    setAccessibleName(QString::fromStdString(content.spokenLabel()));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(14);
    stack->addWidget(header(content, std::move(open), this));
    stack->addWidget(lead(content, this));
    if (!content.readouts.empty())
        stack->addWidget(readoutGrid(content.readouts, this));
    if (content.connection || content.chart) {
        auto* chartSlot = new QWidget(this);
        auto* chartStack = new QVBoxLayout(chartSlot);
        chartStack->setContentsMargins(0, 0, 0, 0);
        chartStack->setSpacing(10);
        if (content.connection)
            chartStack->addWidget(
                new ConnectionLineView(content.connection->path, content.connection->rssi, chartSlot));
        if (content.chart)
            chartStack->addWidget(new DayChart(*content.chart, chartSlot));
        stack->addWidget(chartSlot);
    }
    if (content.hours)
        stack->addWidget(new HourStripView(*content.hours, this));
    if (content.list) {
        const auto& list = *content.list;
        stack->addWidget(new TopList(list.header, list.redactNames, list.rows, list.color, icons, this));
    } else if (content.listNote) {
        auto* note = panelLabel(*content.listNote, TextStyle::callout, Tone::secondary, this);
        note->setWordWrap(true);
        stack->addWidget(note);
    }
    stack->addStretch(1);
}

QColor MeterPanel::readoutColor(const Readout& readout)
{
    if (readout.warn)
        return systemColor(SystemColor::orange);
    if (readout.good)
        return MeterChartStyle::green();
    return TextStyles::color(Tone::primary);
}

} // namespace tallyvane
