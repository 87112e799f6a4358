/*
 * Draws one overview card as a tree of widgets and keeps it in step with the card's content. The
 * constructor stores the content and calls build, which makes a fresh body widget and records in
 * m_parts the pieces that may change later. setContent compares shapes first: a different shape
 * runs build again, while the same shape writes the new texts, colours and chart data into the
 * recorded widgets. Both paths go through showLead, showReadout and showReason, so a value looks
 * the same whether it is drawn first or updated. m_content holds what is on screen.
 */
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
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/BaselineLabels.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Overview/Page/ConnectionLine.h"
#include "Tallyvane/Overview/Page/DayChart.h"
#include "Tallyvane/Overview/Page/NextHoursStrip.h"
#include "Tallyvane/Overview/Page/ReadoutValueLabel.h"
#include "Tallyvane/Overview/Page/StateTag.h"
#include "Tallyvane/Overview/Page/TopList.h"

namespace tallyvane {

namespace {

// The return after the switch serves a value outside the four listed cases, so the badge still
// gets a colour.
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

// The view points at a string literal, so it stays valid for the life of the program.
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
        // The gradient runs from the top edge to the widget's height. lighter(118) raises the
        // brightness by 18 percent, and the fill falls back to the plain colour at the bottom.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, colour.lighter(118));
        gradient.setColorAt(1, colour);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(rect(), 6, 6);
        // A 14-point symbol in a 24-point square leaves (24 - 14) / 2 = 5 points on each side,
        // hence the rectangle below. The device pixel ratio is passed so that the image can match
        // the screen's density. A null image leaves the bare coloured square.
        const QImage symbol = Symbols::tinted(badgeSymbol(m_meter), QSizeF(14, 14), devicePixelRatioF(), Qt::white);
        if (!symbol.isNull())
            painter.drawImage(QRectF(5, 5, 14, 14), symbol);
    }

private:
    OverviewMeter m_meter;
};

// Callers whose text arrives later pass an empty string and fill the label through showLead or
// showReadout.
QLabel* panelLabel(
    const std::string& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* label = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*label, style, tone, weight);
    return label;
}

// Names the row with the figure and the sentence joined by a space, so that it reads as one
// phrase. The name is set along with the texts, because it would otherwise keep the old figure
// after an update.
void showLead(QWidget& row, QLabel& value, QLabel& text, const MeterCardContent& content)
{
    value.setText(QString::fromStdString(content.leadValue));
    text.setText(QString::fromStdString(content.leadText));
    row.setAccessibleName(QString::fromStdString(content.leadValue + " " + content.leadText));
}

// The note is always there, hidden when the readout has none, so a note coming or going is no
// change of shape.
void showReadout(
    const Readout& readout, QWidget& cell, QLabel& label, ReadoutValueLabel& value, ReadoutValueLabel& note)
{
    label.setText(QString::fromStdString(readout.label));
    value.setText(QString::fromStdString(readout.value));
    // The lambda keeps its own copy of the readout, so it does not depend on the caller's content
    // still being there if it is run later.
    TextStyles::applyColor(value, [readout] { return MeterPanel::readoutColor(readout); });
    note.setText(QString::fromStdString(readout.note.value_or(std::string())));
    note.setVisible(readout.note.has_value());
    // Reads as "Latency: 12 ms, usually 10 ms"; without a note the comma and what follows drop
    // out.
    AccessibleElement::setName(cell,
        QString::fromStdString(
            readout.label + ": " + readout.value + (readout.note ? ", " + *readout.note : std::string())));
}

} // namespace

// The outer layout has to exist before build runs, because build ends by adding the body to
// layout(). It has no margins, since the body's own stack supplies the 16-point ones.
MeterPanel::MeterPanel(
    const MeterCardContent& content, std::function<void()> open, const MenuAppIcon::IconLookup& icons, QWidget* parent)
    : RoundedPanel({ .radius = 12, .fill = [] { return primaryAt(0.05F); }, .border = {}, .borderWidth = 1 }, parent)
    , m_open(std::move(open))
    , m_icons(icons)
    , m_content(content)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    build();
}

// Makes the whole card from m_content, so a caller stores the new content first. An optional part
// is created when the content has it; otherwise its pointer stays null from the reset of m_parts.
void MeterPanel::build()
{
    // Deleting the body destroys its child widgets too, so the pointers in m_parts dangle until
    // the next line clears them. On the first call the body is null and the delete does nothing.
    delete m_parts.body;
    m_parts = {};
    const MeterCardContent& content = m_content;
    setAccessibleName(QString::fromStdString(content.spokenLabel()));
    auto* body = new QWidget(this);
    m_parts.body = body;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(14);

    auto* header = new QWidget(body);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(9);
    auto* badge = new MeterBadge(content.meter, header);
    // The badge says nothing that the name beside it does not, so it is hidden from accessibility.
    AccessibleElement::hide(*badge);
    headerRow->addWidget(badge);
    const auto name = MeterCards::meterName(content.meter);
    headerRow->addWidget(panelLabel(name, TextStyle::title3, Tone::primary, header, QFont::DemiBold));
    m_parts.tag = new StateTag(content.tone, header);
    headerRow->addWidget(m_parts.tag);
    // The reason, when there is one, stands after the tag; the stretch takes the room without it.
    headerRow->addStretch(0);
    headerRow->addSpacing(8);
    auto* link = new QPushButton(TextStyles::plainButtonText(QString::fromStdString("Open " + name)), header);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    TextStyles::applyColor(*link, QPalette::Link);
    // Calling an empty std::function throws, so the click tests m_open first and does nothing
    // without it.
    connect(link, &QPushButton::clicked, this, [this] {
        if (m_open)
            m_open();
    });
    headerRow->addWidget(link);
    m_parts.link = link;
    // Runs after the tag and the link are in the row: showReason finds the header through
    // m_parts.link and places the reason just after m_parts.tag.
    showReason(content.reason);
    stack->addWidget(header);

    m_parts.lead = new QWidget(body);
    m_parts.lead->setObjectName(QStringLiteral("meterLead"));
    AccessibleElement::combine(*m_parts.lead);
    auto* leadRow = new QHBoxLayout(m_parts.lead);
    leadRow->setContentsMargins(0, 0, 0, 0);
    leadRow->setSpacing(10);
    m_parts.leadValue = panelLabel(std::string(), TextStyle::title2, Tone::primary, m_parts.lead, QFont::DemiBold);
    // Scaled from the style's own size, so the figure follows the text style: a 20-point font
    // becomes 20 * 1.45 = 29 points.
    QFont big = m_parts.leadValue->font();
    big.setPointSizeF(big.pointSizeF() * 1.45);
    m_parts.leadValue->setFont(big);
    leadRow->addWidget(m_parts.leadValue);
    m_parts.leadText = panelLabel(std::string(), TextStyle::body, Tone::secondary, m_parts.lead);
    m_parts.leadText->setWordWrap(true);
    leadRow->addWidget(m_parts.leadText, 1);
    BaselineLabels::align(*leadRow, { m_parts.leadValue, m_parts.leadText });
    showLead(*m_parts.lead, *m_parts.leadValue, *m_parts.leadText, content);
    stack->addWidget(m_parts.lead);

    if (!content.readouts.empty()) {
        auto* grid = new QWidget(body);
        auto* gridLayout = new QGridLayout(grid);
        gridLayout->setContentsMargins(0, 0, 0, 0);
        gridLayout->setHorizontalSpacing(14);
        gridLayout->setVerticalSpacing(12);
        for (int column = 0; column < 3; ++column)
            gridLayout->setColumnStretch(column, 1);
        // Cells fill the grid row by row: index 4, the fifth readout, lands in row 4 / 3 = 1,
        // column 4 % 3 = 1. m_parts.cells keeps the order of content.readouts, which setContent
        // relies on when it updates by index.
        for (std::size_t index = 0; index < content.readouts.size(); ++index) {
            Cell cell;
            cell.cell = new QWidget(grid);
            AccessibleElement::combine(*cell.cell);
            auto* cellStack = new QVBoxLayout(cell.cell);
            cellStack->setContentsMargins(0, 0, 0, 0);
            cellStack->setSpacing(1);
            cell.label = panelLabel(std::string(), TextStyle::callout, Tone::secondary, cell.cell);
            cellStack->addWidget(cell.label);
            cell.value = new ReadoutValueLabel(QString(), cell.cell);
            // Its colour is the readout's, set with its text.
            cell.value->setFont(TextStyles::font(TextStyle::title3, QFont::DemiBold));
            cellStack->addWidget(cell.value);
            cell.note = new ReadoutValueLabel(QString(), cell.cell, 1.0);
            TextStyles::apply(*cell.note, TextStyle::callout, Tone::secondary);
            cellStack->addWidget(cell.note);
            // Takes the spare height below the texts, so a cell that shares its row with a taller
            // one keeps its texts at the top.
            cellStack->addStretch(1);
            cell.cell->setMinimumWidth(90);
            showReadout(content.readouts[index], *cell.cell, *cell.label, *cell.value, *cell.note);
            gridLayout->addWidget(cell.cell, static_cast<int>(index / 3), static_cast<int>(index % 3));
            m_parts.cells.push_back(cell);
        }
        stack->addWidget(grid);
    }
    // One slot holds the connection line above the chart, 10 points apart instead of the stack's
    // 14. With neither present no slot is made, so no empty gap appears in the stack.
    if (content.connection || content.chart) {
        auto* chartSlot = new QWidget(body);
        auto* chartStack = new QVBoxLayout(chartSlot);
        chartStack->setContentsMargins(0, 0, 0, 0);
        chartStack->setSpacing(10);
        if (content.connection) {
            m_parts.connection = new ConnectionLineView(content.connection->path, content.connection->rssi, chartSlot);
            chartStack->addWidget(m_parts.connection);
        }
        if (content.chart) {
            m_parts.chart = new DayChart(*content.chart, chartSlot);
            chartStack->addWidget(m_parts.chart);
        }
        stack->addWidget(chartSlot);
    }
    if (content.hours) {
        m_parts.hours = new NextHoursStrip(*content.hours, body);
        stack->addWidget(m_parts.hours);
    }
    if (content.list) {
        m_parts.list = listWidget(body);
        stack->addWidget(m_parts.list);
    } else if (content.listNote) {
        m_parts.listNote = panelLabel(*content.listNote, TextStyle::callout, Tone::secondary, body);
        m_parts.listNote->setWordWrap(true);
        stack->addWidget(m_parts.listNote);
    }
    // Keeps the parts packed at the top when the card is given more height than they need.
    stack->addStretch(1);
    layout()->addWidget(body);
}

// There are three cases: no reason removes the label, an existing label takes the new text, and
// otherwise a label is made and inserted.
void MeterPanel::showReason(const std::optional<std::string>& reason)
{
    if (!reason) {
        if (m_parts.reason) {
            // Deleting the label also takes it out of the row. The pointer is cleared so that the
            // next reason makes a new label instead of writing to a deleted one.
            delete m_parts.reason;
            m_parts.reason = nullptr;
            // The stretch takes the room in this picture, not a turn of the event loop later.
            m_parts.link->parentWidget()->layout()->activate();
        }
        return;
    }
    if (m_parts.reason) {
        m_parts.reason->setFullText(QString::fromStdString(*reason));
        return;
    }
    // One line, cut with "…" at the panel's edge rather than widening it; read before the link.
    QWidget* header = m_parts.link->parentWidget();
    m_parts.reason = new ElidedLabel(Qt::ElideRight, QString::fromStdString(*reason), header);
    TextStyles::apply(*m_parts.reason, TextStyle::callout, Tone::secondary);
    m_parts.reason->stackUnder(m_parts.link);
    // The cast holds because build gives the header a QHBoxLayout. Stretch 1 hands the row's spare
    // width to the reason, ahead of the stretch item with its 0.
    auto* row = static_cast<QHBoxLayout*>(header->layout());
    row->insertWidget(row->indexOf(m_parts.tag) + 1, m_parts.reason, 1);
    // A layout shows a widget added to a shown parent only a turn later: show it in this picture.
    if (header->isVisible())
        m_parts.reason->show();
}

// Reads the list from m_content, not from an argument. The list and its colour pointer are
// dereferenced without a test, so callers check first that the content has a list.
QWidget* MeterPanel::listWidget(QWidget* parent) const
{
    const auto& list = *m_content.list;
    return new TopList(list.header, list.redactNames, list.rows, *list.color, m_icons, parent);
}

// Tells whether the widgets already standing fit the new content. The meter counts because the
// badge, the name and the link's text are set in build alone. The reason is left out because
// showReason can add or remove it without a rebuild.
bool MeterPanel::sameShape(const MeterCardContent& content) const
{
    return content.meter == m_content.meter && content.readouts.size() == m_content.readouts.size()
        && content.connection.has_value() == m_content.connection.has_value()
        && content.chart.has_value() == m_content.chart.has_value()
        && content.hours.has_value() == m_content.hours.has_value()
        && content.list.has_value() == m_content.list.has_value()
        && content.listNote.has_value() == m_content.listNote.has_value();
}

void MeterPanel::setContent(const MeterCardContent& content)
{
    if (!sameShape(content)) {
        m_content = content;
        build();
        return;
    }
    // Compared before m_content is overwritten; afterwards both sides would be equal and nothing
    // would be replaced.
    const bool hoursChanged = content.hours != m_content.hours;
    const bool listChanged = content.list != m_content.list;
    // Stored ahead of the updates because listWidget takes its rows from m_content.
    m_content = content;
    setAccessibleName(QString::fromStdString(content.spokenLabel()));
    m_parts.tag->setTone(content.tone);
    showReason(content.reason);
    showLead(*m_parts.lead, *m_parts.leadValue, *m_parts.leadText, content);
    // Equal shapes mean equal readout counts, so an index into the cells is also valid in
    // content.readouts.
    for (std::size_t index = 0; index < m_parts.cells.size(); ++index) {
        const Cell& cell = m_parts.cells[index];
        showReadout(content.readouts[index], *cell.cell, *cell.label, *cell.value, *cell.note);
    }
    if (content.connection)
        m_parts.connection->setPath(content.connection->path, content.connection->rssi);
    if (content.chart)
        m_parts.chart->setContent(*content.chart);
    // Works on the body's own layout, because build adds the strip and the list to it directly and
    // not to a nested slot like the chart's.
    const auto replace
        = [this](QWidget*& slot, QWidget* fresh) { replaceInLayout(*m_parts.body->layout(), slot, fresh); };
    if (content.hours && hoursChanged)
        replace(m_parts.hours, new NextHoursStrip(*content.hours, m_parts.body));
    if (content.list && listChanged)
        replace(m_parts.list, listWidget(m_parts.body));
    if (content.listNote)
        m_parts.listNote->setText(QString::fromStdString(*content.listNote));
}

// A readout with both flags set is drawn as a warning, since warn is tested first.
QColor MeterPanel::readoutColor(const Readout& readout)
{
    if (readout.warn)
        return textColor(SystemColor::orange);
    if (readout.good)
        return MeterChartStyle::green();
    return TextStyles::color(Tone::primary);
}

} // namespace tallyvane
