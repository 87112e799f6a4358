/*
 * Shows what contributed to usage as a column of a header, an optional Codex block, share rows and
 * notes, and updates these widgets in place when the content changes. The constructor and
 * setContent both go through fill, which hands each group its part of the content. Share rows are
 * matched by id, notes by position, and the Codex block is built once and then hidden or shown.
 * The content of the last fill is kept in m_content and must be replaced only after the next fill,
 * which still compares against it.
 */
#include "Tallyvane/Models/Analysis/ModelUsageDrivers.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Kit/ReadingOrder.h"
#include "Tallyvane/Models/Analysis/AnalysisPieces.h"
#include "Tallyvane/Models/Analysis/ModelTokenBars.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

namespace {

// A holder whose column spaces its pieces as the view's own column does, so the view looks the
// same as one column of all its pieces.
QVBoxLayout* driversGroup(QVBoxLayout* column, QWidget*& holder)
{
    // Created without a parent; addWidget below hands it to the widget that owns the column.
    // Callers later reach the holder through the returned layout's parentWidget() to hide the
    // whole group.
    holder = new QWidget;
    auto* group = AnalysisPieces::column(holder, column->spacing());
    column->addWidget(holder);
    return group;
}

void setShownText(QLabel& label, const std::string& text)
{
    // Setting equal text is skipped, so a refresh with unchanged figures leaves the label alone.
    const QString shown = QString::fromStdString(text);
    if (label.text() != shown)
        label.setText(shown);
}

TextStyle noteStyle(const UsageDriversContent::Note& note)
{
    return note.statement ? TextStyle::callout : TextStyle::caption;
}

} // namespace

ModelUsageDrivers::ModelUsageDrivers(const UsageDriversContent& content, const ModelKind& kind, bool compact,
    std::function<void()> openActivity, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_compact(compact)
    , m_openActivity(std::move(openActivity))
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    // Reads the member, since the openActivity parameter was already moved from in the initializer
    // list.
    auto* explore = AnalysisPieces::linkButton(QStringLiteral("Explore activity"), m_openActivity);
    explore->setObjectName(QStringLiteral("exploreActivity"));
    m_column->addWidget(
        AnalysisPieces::spread(AnalysisPieces::text("What contributed to usage?", TextStyle::headline), explore));
    // The Codex block goes in at index 1 when first needed.
    QWidget* holder = nullptr;
    m_shareColumn = driversGroup(m_column, holder);
    m_noteColumn = driversGroup(m_column, holder);
    fill(content);
    m_content = content;
}

void ModelUsageDrivers::setContent(UsageDriversContent content, const ModelKind& kind)
{
    // The kind counts as well as the content, because the bars take their colour from it.
    if (content == m_content && kind == m_kind)
        return;
    // Set before fill, which reads m_kind for the tint of new and kept rows alike.
    m_kind = kind;
    fill(content);
    m_content = std::move(content);
}

void ModelUsageDrivers::fill(const UsageDriversContent& content)
{
    showCodex(content);
    showShares(content.shares);
    showNotes(content.notes);
}

void ModelUsageDrivers::showCodex(const UsageDriversContent& content)
{
    const bool shown = content.variant == UsageDriversContent::Variant::codex && !content.days.empty();
    if (!shown) {
        if (m_codex)
            m_codex->hide();
        return;
    }
    // Built at the first content that needs it and kept from then on, so later calls only change
    // its texts and chart.
    if (!m_codex) {
        m_codex = new QWidget;
        auto* group = AnalysisPieces::column(m_codex, m_column->spacing());
        auto* totals = new QWidget;
        auto* row = new QHBoxLayout(totals);
        row->setContentsMargins(0, 0, 0, 0);
        m_total = AnalysisPieces::text({}, TextStyle::title3, Tone::primary, QFont::DemiBold);
        m_total->setWordWrap(false);
        row->addWidget(m_total);
        m_totalCaption = AnalysisPieces::text({}, TextStyle::callout, Tone::secondary);
        row->addWidget(m_totalCaption, 1);
        group->addWidget(totals);
        // A compact view never gets a chart, so m_chart stays null and is tested before use below.
        if (!m_compact) {
            // The summary keeps no selection: the chart is only read here.
            m_chart = new ChartView;
            m_chart->setFixedHeight(185);
            m_chart->setAccessibleName(QStringLiteral("Codex provider-reported daily token activity"));
            group->addWidget(m_chart);
        }
        m_largest = AnalysisPieces::text({}, TextStyle::callout);
        group->addWidget(m_largest);
        m_column->insertWidget(1, m_codex);
        // Made after the shares and notes: read after the header, before the captions on its figures.
        ReadingOrder::placeAfter(*m_codex, m_column->itemAt(0)->widget());
    }
    setShownText(*m_total, content.total);
    setShownText(*m_totalCaption, content.totalCaption);
    setShownText(*m_largest, content.largest);
    // m_content is what the block showed last, or other content when the block was hidden or new.
    const bool daysShown = m_content.variant == UsageDriversContent::Variant::codex && m_content.days == content.days;
    // New texts over the same days leave the chart as it is; it is filled again only when the days
    // differ or the block last showed none.
    if (m_chart && !daysShown)
        m_chart->setContent(ModelTokenBars::content(content.days, std::nullopt));
    m_codex->show();
}

// Makes a row with empty texts and a bar at 0. showShares fills it and puts it in the column, so
// new and kept rows take the same path.
ModelUsageDrivers::ShareRow ModelUsageDrivers::shareRow(const std::string& id)
{
    ShareRow made { id, new QWidget, AnalysisPieces::text({}, TextStyle::callout),
        AnalysisPieces::bar(0, ModelWindowStyle::color(m_kind)), AnalysisPieces::text({}, TextStyle::callout) };
    AccessibleElement::combine(*made.line);
    auto* row = new QHBoxLayout(made.line);
    row->setContentsMargins(0, 0, 0, 0);
    made.name->setMinimumWidth(85);
    row->addWidget(made.name);
    row->addWidget(made.bar, 1);
    // A fixed width gives the bars of all rows the same right edge, whatever the percent text.
    made.percent->setFixedWidth(42);
    made.percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(made.percent);
    return made;
}

void ModelUsageDrivers::showShares(const std::vector<UsageDriversContent::Share>& shares)
{
    // Each share keeps its row: hover and focus stay with the product.
    std::vector<ShareRow> next;
    next.reserve(shares.size());
    for (const auto& share : shares) {
        auto kept
            = std::find_if(m_shares.begin(), m_shares.end(), [&](const ShareRow& row) { return row.id == share.id; });
        if (kept != m_shares.end()) {
            next.push_back(*kept);
            // Marks the row as taken over: the loop below deletes what is left in m_shares, and
            // deleting null does nothing.
            kept->line = nullptr;
        } else {
            next.push_back(shareRow(share.id));
        }
    }
    for (const auto& gone : m_shares)
        delete gone.line;
    m_shares = std::move(next);

    // Kept rows are tinted again too, as the kind may have changed since they were made.
    const NamedColor& tint = ModelWindowStyle::color(m_kind);
    bool moved = false;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const auto& share = shares[i];
        // The rows were collected in the order of the shares, so the same index pairs them.
        const auto& row = m_shares[i];
        setShownText(*row.name, share.name);
        setShownText(*row.percent, share.percentText);
        AnalysisPieces::setBar(*row.bar, share.percent, tint);
        const QString spoken = QString::fromStdString(share.name + ", " + share.percentText);
        if (row.line->accessibleName() != spoken)
            row.line->setAccessibleName(spoken);
        // A new row is not in the layout yet, so indexOf gives -1 and it is inserted here as well.
        // Going from A, B, C to C, A, B moves only C: once it sits at 0, A and B are already in
        // place.
        if (m_shareColumn->indexOf(row.line) != int(i)) {
            m_shareColumn->removeWidget(row.line);
            m_shareColumn->insertWidget(int(i), row.line);
            moved = true;
        }
    }
    // The rows in the order shown, as assistive technology reads them.
    if (moved)
        for (const auto& row : m_shares)
            row.line->raise();
    // An empty group is hidden as a whole, so that it takes no spacing in the main column.
    m_shareColumn->parentWidget()->setVisible(!m_shares.empty());
}

void ModelUsageDrivers::showNotes(const std::vector<UsageDriversContent::Note>& notes)
{
    // Surplus labels go from the end; the remaining ones are reused by position, whatever note
    // they showed before.
    while (m_notes.size() > notes.size()) {
        delete m_notes.back().label;
        m_notes.pop_back();
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const auto& note = notes[i];
        // Past the kept labels each pass appends exactly one, so i never runs beyond the size. A
        // label made here already has its text and style.
        if (i == m_notes.size()) {
            m_notes.push_back({ AnalysisPieces::note(note.text, note.warning, noteStyle(note)), note });
            m_noteColumn->addWidget(m_notes.back().label);
            continue;
        }
        auto& line = m_notes[i];
        setShownText(*line.label, note.text);
        // Text is compared on the label itself, but the style only through the stored flags, which
        // is why the note is saved after each update.
        if (line.note.warning != note.warning || line.note.statement != note.statement)
            AnalysisPieces::styleNote(*line.label, note.warning, noteStyle(note));
        line.note = note;
    }
    m_noteColumn->parentWidget()->setVisible(!m_notes.empty());
}

} // namespace tallyvane
