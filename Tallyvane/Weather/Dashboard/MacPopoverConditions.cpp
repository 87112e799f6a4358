/*
 * Shows a place's current weather in a full or a compact form, chosen at construction. setValues()
 * turns its input into a ConditionsContent, kept in m_content; update() then writes that content
 * into widgets made beforehand by buildFull() or buildCompact(). The build methods leave the
 * changing texts blank and the parts hidden, and the update methods decide what is seen. Alert
 * rows, detail lines and metric cells vary in number, so they are made and deleted during updates
 * and reused where they still fit. Opening the details sets a flag and runs the same update on the
 * stored content.
 */
#include "Tallyvane/Weather/Dashboard/MacPopoverConditions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/BaselineLabels.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"
#include "Tallyvane/Weather/Widgets/WebLink.h"

namespace tallyvane {

namespace {

// `colour`: a tone or a named colour, followed through appearance changes.
template <typename Colour> QLabel* text(const std::string& shown, QFont font, const Colour& colour, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(QString::fromStdString(shown), parent);
    label->setFont(font);
    // Wrapping lets long alert and warning texts grow downward instead of widening the column.
    label->setWordWrap(true);
    TextStyles::applyColor(*label, colour);
    return label;
}

// The fill is given as a function rather than a fixed colour. The caller gets the box as the
// result and its layout through `rows`.
QWidget* panel(double radius, double inset, QWidget* parent, QVBoxLayout** rows)
{
    auto* box = new RoundedPanel({ .radius = radius, .fill = [] { return primaryAt(0.04f); }, .border = {} }, parent);
    *rows = new QVBoxLayout(box);
    (*rows)->setContentsMargins(int(inset), int(inset), int(inset), int(inset));
    return box;
}

// Passed by name to Symbols::showTinted, which is given a function for its tint and not a resolved
// colour.
QColor orange()
{
    return MeterChartStyle::orange().resolve();
}

// A part of the column that is shown or hidden as a whole; no margins of its own.
QWidget* part(QWidget* parent, int spacing, QVBoxLayout** column)
{
    auto* box = new QWidget(parent);
    *column = new QVBoxLayout(box);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(spacing);
    // An explicitly hidden widget stays hidden when its parent is shown, so a part appears only
    // once an update shows it.
    box->hide();
    return box;
}

// The icon at its full size in its row, with room under the row for a storm's bolt, which would
// otherwise run over the line below.
void addReachingIcon(QHBoxLayout& row, ConditionIconLabel* icon)
{
    row.addItem(new ReachingIconItem(icon, Qt::AlignVCenter));
    // This replaces all four margins of the row, so margins a caller set earlier are lost.
    row.setContentsMargins(0, 0, 0, icon->reach());
}

void setShown(QLabel* label, const std::string& text)
{
    if (const auto value = QString::fromStdString(text); label->text() != value)
        label->setText(value);
}

} // namespace

// `compact` is fixed for the widget's life. Members that belong to the other form are not created,
// so code shared by both has to check before using them, as setShowsDetails() does.
MacPopoverConditions::MacPopoverConditions(bool compact, QWidget* parent)
    : QWidget(parent)
    , m_compact(compact)
{
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    if (m_compact)
        buildCompact();
    else
        buildFull();
}

void MacPopoverConditions::setValues(std::optional<ConsensusForecast> forecast, const WeatherSettings& settings,
    std::optional<std::string> error, const std::vector<WeatherSourceDetail>&, Date now)
{
    // The source details are accepted and not shown.
    m_content = ConditionsContent::make({ forecast, settings, error, now });
    update();
}

void MacPopoverConditions::setShowsDetails(bool shows)
{
    m_showsDetails = shows;
    // Skipped when the button already stands as asked, as it does when this call comes from its
    // own click. The compact form has no such button.
    if (m_detailsButton && m_detailsButton->isExpanded() != shows)
        m_detailsButton->setExpanded(shows);
    update();
}

// Takes the place of QWidget::update() in this class: a plain update() call refills the widgets
// from m_content rather than only asking for a repaint.
void MacPopoverConditions::update()
{
    if (m_compact)
        updateCompact();
    else
        updateFull();
}

void MacPopoverConditions::buildFull()
{
    auto* header = new QHBoxLayout;
    m_place = PointFont::label("", 15, Tone::primary, this, QFont::DemiBold);
    header->addWidget(m_place);
    header->addSpacing(8);
    header->addStretch(1);
    m_detailsButton = new DisclosureButton(QStringLiteral("Details"), this);
    m_detailsButton->setTitles(QStringLiteral("Details"), QStringLiteral("Details"), true);
    m_detailsButton->setFont(PointFont::font(11));
    TextStyles::applyColor(*m_detailsButton, Tone::secondary);
    // The box opens once the click has been handled.
    connect(m_detailsButton, &DisclosureButton::expandedChanged, this, [this](bool expanded) {
        // Queued, so the call runs from the event loop. With `this` as context it is dropped if
        // the widget is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, expanded] { setShowsDetails(expanded); }, Qt::QueuedConnection);
    });
    header->addWidget(m_detailsButton);
    BaselineLabels::alignButton(*header, *m_place, *m_detailsButton);
    m_rows->addLayout(header);
    m_place->hide();
    m_detailsButton->hide();

    QVBoxLayout* lines = nullptr;
    m_warning = panel(6, 9, this, &lines);
    lines->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    auto* icon = new QLabel(m_warning);
    // The icon scales with the text: at a point size of 11 it is 15.4 on each side.
    const double side = PointFont::font(11).pointSizeF() * 1.4;
    Symbols::showTinted(*icon, "exclamationmark.triangle", QSizeF(side, side), orange);
    titleRow->addWidget(icon);
    m_warningTitle = text("", PointFont::font(11, QFont::DemiBold), MeterChartStyle::orange(), m_warning);
    titleRow->addWidget(m_warningTitle, 1);
    lines->addLayout(titleRow);
    m_warningMessage = text("", PointFont::font(11), MeterChartStyle::orange(), m_warning);
    lines->addWidget(m_warningMessage);
    m_warning->hide();
    m_rows->addWidget(m_warning);

    // This column holds alert groups and nothing else, because updateAlerts() uses layout
    // positions as alert numbers.
    m_alertList = part(this, 8, &m_alertColumn);
    m_rows->addWidget(m_alertList);

    // Only plain labels may go into this layout: updateDetails() matches positions to detail lines
    // and casts each widget to QLabel.
    m_detailsBox = panel(8, 10, this, &m_detailsLines);
    m_detailsBox->setObjectName(QStringLiteral("detailsBox"));
    m_detailsLines->setSpacing(7);
    m_detailsBox->hide();
    m_rows->addWidget(m_detailsBox);

    QVBoxLayout* empty = nullptr;
    m_empty = part(this, 8, &empty);
    empty->setContentsMargins(0, 16, 0, 16);
    auto* title = text("No weather yet", TextStyles::font(TextStyle::headline), Tone::primary, m_empty);
    title->setAlignment(Qt::AlignCenter);
    empty->addWidget(title);
    auto* hint = text("Choose a location in Settings to load your first forecast.",
        TextStyles::font(TextStyle::callout), Tone::secondary, m_empty);
    hint->setAlignment(Qt::AlignCenter);
    empty->addWidget(hint);
    m_rows->addWidget(m_empty);

    QVBoxLayout* current = nullptr;
    m_current = part(this, 8, &current);
    auto* conditions = new QHBoxLayout;
    conditions->setSpacing(8);
    conditions->addStretch(1);
    m_icon = new ConditionIconLabel(70, m_current);
    addReachingIcon(*conditions, m_icon);
    m_temperature = PointFont::label("", 51, Tone::primary, m_current, QFont::DemiBold);
    conditions->addWidget(m_temperature);
    conditions->addStretch(1);
    current->addLayout(conditions);
    auto* summary = new QHBoxLayout;
    summary->setSpacing(8);
    summary->addStretch(1);
    m_title = PointFont::label("", 12, Tone::primary, m_current);
    summary->addWidget(m_title);
    m_highLow = PointFont::label("", 12, Tone::secondary, m_current);
    summary->addWidget(m_highLow);
    summary->addStretch(1);
    current->addLayout(summary);
    auto* line = new QFrame(m_current);
    line->setFrameShape(QFrame::HLine);
    TextStyles::applyColor(*line, [] { return secondaryAt(0.25f); });
    current->addWidget(line);
    current->addWidget(metricRow(0));
    m_rows->addWidget(m_current);
}

void MacPopoverConditions::buildCompact()
{
    QVBoxLayout* empty = nullptr;
    m_empty = part(this, 8, &empty);
    empty->addWidget(text("No forecast available", TextStyles::font(TextStyle::callout), Tone::primary, m_empty));
    empty->addWidget(
        text("See Weather for forecast status.", TextStyles::font(TextStyle::caption), Tone::secondary, m_empty));
    m_rows->addWidget(m_empty);

    QVBoxLayout* current = nullptr;
    // Place, warning and alert count all sit inside m_current here, so they disappear with it when
    // there are no current conditions; in the full form the place name, warning and alerts can
    // show without them.
    m_current = part(this, 8, &current);
    auto* conditions = new QHBoxLayout;
    conditions->setSpacing(10);
    m_icon = new ConditionIconLabel(42, m_current);
    addReachingIcon(*conditions, m_icon);
    m_temperature = PointFont::label("", 30, Tone::primary, m_current, QFont::DemiBold);
    conditions->addWidget(m_temperature);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_place = text("", TextStyles::font(TextStyle::headline), Tone::primary, m_current);
    names->addWidget(m_place);
    m_title = text("", TextStyles::font(TextStyle::caption), Tone::secondary, m_current);
    names->addWidget(m_title);
    conditions->addLayout(names, 1);
    current->addLayout(conditions);
    current->addWidget(metricRow(8));
    m_compactWarning = text("", TextStyles::font(TextStyle::caption), MeterChartStyle::orange(), m_current);
    current->addWidget(m_compactWarning);
    m_alertCount = new QWidget(m_current);
    auto* row = new QHBoxLayout(m_alertCount);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* icon = new QLabel(m_alertCount);
    const double side = TextStyles::font(TextStyle::caption).pointSizeF() * 1.4;
    Symbols::showTinted(*icon, "exclamationmark.triangle", QSizeF(side, side), orange);
    row->addWidget(icon);
    m_alertCountText = text("", TextStyles::font(TextStyle::caption), MeterChartStyle::orange(), m_alertCount);
    row->addWidget(m_alertCountText, 1);
    current->addWidget(m_alertCount);
    m_rows->addWidget(m_current);
}

// Makes an empty row inside m_current, which has to exist first; updateMetrics() adds the cells.
QWidget* MacPopoverConditions::metricRow(int spacing)
{
    auto* row = new QWidget(m_current);
    m_metricCells = new QHBoxLayout(row);
    m_metricCells->setContentsMargins(0, 1, 0, 1);
    m_metricCells->setSpacing(spacing);
    return row;
}

void MacPopoverConditions::updateIcon(const ConditionsContent::Current& current)
{
    // The pixel ratio is read at every update, so a move to another screen is picked up at the
    // next one.
    m_icon->set(current.condition, current.isDaylight, devicePixelRatioF());
    m_icon->setAccessibleName(QString::fromStdString(current.plainTitle));
}

// Three cases: without content everything is hidden; with content but no current conditions the
// empty notice shows, along with any warning, alerts and details; otherwise the conditions take
// the notice's place.
void MacPopoverConditions::updateFull()
{
    const bool drawn = m_content.has_value();
    m_place->setVisible(drawn);
    m_detailsButton->setVisible(drawn);
    if (!drawn) {
        for (auto* hidden : { m_warning, m_alertList, m_detailsBox, m_empty, m_current })
            hidden->hide();
        return;
    }
    const auto& content = *m_content;
    setShown(m_place, content.placeName);
    m_warning->setVisible(content.warning.has_value());
    if (content.warning) {
        setShown(m_warningTitle, content.warning->title);
        setShown(m_warningMessage, content.warning->message);
    }
    // Both calls read m_content without checking it, so they must come after the early return
    // above.
    updateAlerts();
    updateDetails();
    m_empty->setVisible(!content.current);
    m_current->setVisible(content.current.has_value());
    if (!content.current)
        return;
    const auto& current = *content.current;
    updateIcon(current);
    setShown(m_temperature, current.temperature);
    setShown(m_title, current.title);
    m_highLow->setVisible(current.highLow.has_value());
    setShown(m_highLow, current.highLow.value_or(""));
    updateMetrics();
}

void MacPopoverConditions::updateCompact()
{
    const bool drawn = m_content.has_value();
    // Without content neither part shows; with content but no current conditions only the empty
    // notice does.
    const bool current = drawn && m_content->current;
    m_empty->setVisible(drawn && !current);
    m_current->setVisible(current);
    if (!current)
        return;
    const auto& content = *m_content;
    updateIcon(*content.current);
    setShown(m_temperature, content.current->temperature);
    setShown(m_place, content.placeName);
    setShown(m_title, content.current->plainTitle);
    updateMetrics();
    m_compactWarning->setVisible(content.warning.has_value());
    if (content.warning)
        setShown(m_compactWarning, content.warning->compactLine);
    const auto count = content.alertCount();
    m_alertCount->setVisible(count.has_value());
    if (count)
        setShown(m_alertCountText, *count);
}

// Builds the row's widgets with blank title, summary and link; updateAlerts() fills them in, for
// new and kept rows alike, and puts the group into the column.
std::unique_ptr<MacPopoverConditions::AlertRow> MacPopoverConditions::alertRow(const ConditionsContent::Alert& alert)
{
    auto row = std::make_unique<AlertRow>();
    row->id = alert.id;
    row->group = new QWidget(m_alertList);
    auto* column = new QVBoxLayout(row->group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    row->toggle = new DisclosureButton(QString(), row->group);
    const double side = TextStyles::font(TextStyle::caption).pointSizeF() * 1.4;
    Symbols::showTinted(*row->toggle, "exclamationmark.triangle.fill", QSizeF(side, side), orange);
    row->toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->toggle->setWrapsTitle(true); // a long title runs onto more lines, as a label does
    row->toggle->setFont(TextStyles::font(TextStyle::caption));
    TextStyles::applyColor(*row->toggle, MeterChartStyle::orange());
    column->addWidget(row->toggle, 0, Qt::AlignLeft);
    auto* body = new QWidget(row->group);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    row->summary = text("", TextStyles::font(TextStyle::caption), Tone::primary, body);
    row->summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bodyColumn->addWidget(row->summary);
    row->link = new QPushButton(QStringLiteral("Read official alert"), body);
    row->link->setFlat(true);
    row->link->setCursor(Qt::PointingHandCursor);
    TextStyles::applyColor(*row->link, QPalette::Link);
    // The row outlives its button, and its link is the one shown at the click.
    connect(row->link, &QPushButton::clicked, this, [shown = row.get()] { WebLink::open(shown->url); });
    bodyColumn->addWidget(row->link, 0, Qt::AlignLeft);
    // Starts closed; after this only the toggle opens and closes the body, so updates leave the
    // user's choice alone.
    body->setVisible(false);
    connect(row->toggle, &DisclosureButton::expandedChanged, body, &QWidget::setVisible);
    column->addWidget(body);
    return row;
}

void MacPopoverConditions::updateAlerts()
{
    // Each alert keeps its row (and whether it is open) while it stays in force.
    std::vector<std::unique_ptr<AlertRow>> rows;
    for (const auto& alert : m_content->alerts) {
        // A row taken over leaves a null pointer behind in m_alerts, which the search has to skip.
        // Two alerts with the same id therefore do not share a row: the second takes another match
        // or gets a new one.
        auto kept = std::ranges::find_if(m_alerts, [&](const auto& row) { return row && row->id == alert.id; });
        auto row = kept != m_alerts.end() ? std::move(*kept) : alertRow(alert);
        const auto title = TextStyles::plainButtonText(QString::fromStdString(alert.title));
        if (row->title != title) {
            row->title = title;
            row->toggle->setTitles(title, title, true);
        }
        setShown(row->summary, alert.summary);
        // The click handler reads `url` when pressed, so a changed link needs no new connection.
        // Without a link the button is hidden.
        row->url = alert.link;
        row->link->setVisible(alert.link.has_value());
        if (alert.link)
            row->link->setToolTip(TextStyles::plainToolTip(QString::fromStdString(*alert.link)));
        rows.push_back(std::move(row));
    }
    // What is still non-null belongs to alerts no longer in force. Their widgets go before
    // m_alerts is replaced, because the link button's click handler holds a plain pointer to the
    // AlertRow that the assignment destroys.
    for (const auto& gone : m_alerts)
        if (gone)
            delete gone->group;
    m_alerts = std::move(rows);
    for (int i = 0; i < int(m_alerts.size()); ++i) {
        auto* group = m_alerts[std::size_t(i)]->group;
        // New groups are in no layout yet and give -1; deleted ones have already left the column.
        // With A, B, C in place and B gone, C has moved up to 1 and stays put. If the order
        // becomes C, A, then C is taken out and put in at 0, which brings A to 1.
        if (m_alertColumn->indexOf(group) != i) {
            m_alertColumn->removeWidget(group);
            m_alertColumn->insertWidget(i, group);
        }
    }
    m_alertList->setVisible(!m_alerts.empty());
}

void MacPopoverConditions::updateDetails()
{
    const auto& content = *m_content;
    const bool shown = m_showsDetails && content.hasForecast;
    m_detailsBox->setVisible(shown);
    if (!shown)
        return;
    // Existing labels are reused. With five labels and three details the last two are deleted;
    // with three labels and five details, two are added.
    while (m_detailsLines->count() > int(content.details.size()))
        delete m_detailsLines->takeAt(m_detailsLines->count() - 1)->widget();
    while (m_detailsLines->count() < int(content.details.size())) {
        auto* label = text("", PointFont::font(11), Tone::secondary, m_detailsBox);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_detailsLines->addWidget(label);
    }
    // The two loops above have made the counts equal, so position i exists on both sides.
    for (int i = 0; i < m_detailsLines->count(); ++i)
        setShown(static_cast<QLabel*>(m_detailsLines->itemAt(i)->widget()), content.details[std::size_t(i)]);
}

void MacPopoverConditions::updateMetrics()
{
    const auto& metrics = m_content->metrics;
    // Compares the labels in order. A different number of metrics also counts as unequal, so a
    // metric that comes, goes or moves rebuilds the whole row, while changed values alone keep the
    // cells.
    const bool sameCells = std::ranges::equal(metrics, m_metrics, [](const auto& metric, const MetricCell& cell) {
        return cell.label->text() == QString::fromStdString(metric.label);
    });
    if (!sameCells) {
        // Deleting a cell deletes its label and value too, as its child widgets, so the stored
        // pointers are cleared straight after.
        for (const auto& cell : m_metrics)
            delete cell.cell;
        m_metrics.clear();
        auto* row = m_metricCells->parentWidget();
        for (const auto& metric : metrics) {
            auto* cell = new QWidget(row);
            AccessibleElement::combine(*cell);
            auto* column = new QVBoxLayout(cell);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(4);
            auto* label = PointFont::label(metric.label, 11, Tone::secondary, cell);
            auto* value = PointFont::label("", 13, Tone::primary, cell, QFont::Medium);
            label->setAlignment(Qt::AlignCenter);
            value->setAlignment(Qt::AlignCenter);
            column->addWidget(label);
            column->addWidget(value);
            m_metricCells->addWidget(cell, 1);
            m_metrics.push_back({ cell, label, value });
        }
    }
    // Rebuilt or not, m_metrics now has one cell for each metric, in the same order.
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        setShown(m_metrics[i].value, metrics[i].value);
        // One element for assistive technology: label and value together.
        m_metrics[i].cell->setAccessibleName(QString::fromStdString(metrics[i].label + ", " + metrics[i].value));
    }
}

} // namespace tallyvane
