/*
 * Lays out analysis content as widgets in two ways. ObservationInspector creates its fixed lines
 * once, and each setContent then changes only texts, styles and visibility, while window blocks
 * are kept, made or dropped to match the content. The functions in AnalysisSections build a new
 * widget tree on each call, so newer content needs another call; the ledger differs in that it
 * shows a model it takes over. Both ways draw on AnalysisPieces for labels, bars and rows, and
 * mostly receive their texts ready to show.
 */
#include "Tallyvane/Models/Analysis/AnalysisSections.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/KeptWidgets.h"
#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Kit/ReadingOrder.h"
#include "Tallyvane/Models/Analysis/AnalysisPieces.h"
#include "Tallyvane/Models/Analysis/ReadingLedgerModel.h"

namespace tallyvane {

namespace {

QString inspectorText(const std::string& text)
{
    return QString::fromStdString(text);
}

// Sets a label's text only when it differs, so an unchanged line is not laid out again.
void setLine(QLabel& label, const std::string& text)
{
    const QString shown = inspectorText(text);
    if (label.text() != shown)
        label.setText(shown);
}

// A "Used" "42.0%" row whose value label is handed back.
QWidget* labelledRow(std::string_view title, QLabel** value)
{
    *value = AnalysisPieces::text({}, TextStyle::callout);
    (*value)->setWordWrap(false);
    // The label handed back belongs to the returned row, so the caller may use it only while the
    // row exists.
    return AnalysisPieces::spread(AnalysisPieces::text(title, TextStyle::callout, Tone::secondary), *value);
}

} // namespace

// One current window: its name and use, the bar, and the reset countdown.
class ObservationInspector::WindowBlock : public QWidget {
public:
    // Starts with empty texts and an empty bar; a block says nothing until `set` has run. The
    // labels are made without a parent and become children of the block when the layouts below
    // take them.
    explicit WindowBlock(const NamedColor& tint)
        : m_label(AnalysisPieces::text({}, TextStyle::callout, Tone::secondary))
        , m_used(AnalysisPieces::text({}, TextStyle::callout, Tone::primary, QFont::DemiBold))
        , m_bar(AnalysisPieces::bar(0, tint))
        , m_countdown(AnalysisPieces::note({}))
    {
        AccessibleElement::combine(*this);
        auto* lines = AnalysisPieces::column(this, 4);
        // Keeps the figure on one line beside a window name that may wrap.
        m_used->setWordWrap(false);
        lines->addWidget(AnalysisPieces::spread(m_label, m_used));
        lines->addWidget(m_bar);
        lines->addWidget(m_countdown);
    }
    // The window shown: a row's id names its reading, which each fetch replaces.
    bool shows(const InspectorContent::WindowRow& window) const
    {
        // The label text that `set` wrote is the block's whole identity, so a window with a
        // changed label counts as another window and does not reuse this block.
        return m_label->text() == inspectorText(window.label);
    }
    // Serves new and kept blocks alike. The label must be written here, because `shows` compares
    // against it on the next update.
    void set(const InspectorContent::WindowRow& window, const NamedColor& tint)
    {
        setLine(*m_label, window.label);
        setLine(*m_used, window.usedText);
        AnalysisPieces::setBar(*m_bar, window.used, tint);
        setLine(*m_countdown, window.countdown);
        // One name carries the whole block for assistive tools, in the order label, use,
        // countdown. It is compared first, so an unchanged block is not given its name again.
        const QString name = inspectorText(window.label + ", " + window.usedText + ", " + window.countdown);
        if (accessibleName() != name)
            setAccessibleName(name);
    }

private:
    // Plain pointers, because the block owns these widgets as its children and deletes them with
    // itself.
    QLabel* m_label;
    QLabel* m_used;
    MenuMeterBar* m_bar;
    QLabel* m_countdown;
};

// Creates every line the pane can show, in reading order, including those that exclude each other.
// Which of them apply is settled only in setContent, so call it before the pane is shown.
ObservationInspector::ObservationInspector(QWidget* parent)
    : QWidget(parent)
{
    auto* column = AnalysisPieces::column(this, 12);
    m_headline = AnalysisPieces::text({}, TextStyle::headline);
    column->addWidget(m_headline);
    // The window blocks have a layout of their own, so their number can change without shifting
    // the positions of the fixed lines around them.
    m_windowColumn = new QVBoxLayout;
    m_windowColumn->setSpacing(12);
    column->addLayout(m_windowColumn);
    // Made in the plain style; m_qualityWarning is still empty, so the first setContent styles it
    // whatever the content says.
    m_quality = AnalysisPieces::note({});
    column->addWidget(m_quality);
    m_paused = AnalysisPieces::note("Automatic updates are paused.", true);
    column->addWidget(m_paused);
    column->addWidget(AnalysisPieces::divider());
    column->addWidget(AnalysisPieces::text("Selected observation", TextStyle::headline));
    m_noObservation = AnalysisPieces::note("No observation close to this position. A gap is not zero usage.");
    column->addWidget(m_noObservation);
    m_observationTime = AnalysisPieces::note({});
    column->addWidget(m_observationTime);
    m_usedRow = labelledRow("Used", &m_used);
    column->addWidget(m_usedRow);
    m_changeRow = labelledRow("Change", &m_change);
    column->addWidget(m_changeRow);
    m_noChange = AnalysisPieces::note("No continuous preceding reading for this change.");
    column->addWidget(m_noChange);
    m_changeNote = AnalysisPieces::note("pp = percentage points between confirmed readings, not tokens or work time.");
    column->addWidget(m_changeNote);
    column->addWidget(AnalysisPieces::divider());
    column->addWidget(AnalysisPieces::text("What can I change?", TextStyle::headline));
    column->addWidget(AnalysisPieces::text("Look for sustained increases and compare similar reset cycles before "
                                           "moving demanding work or changing a plan.",
        TextStyle::callout));
    m_sharedCap = AnalysisPieces::note("Switching models cannot bypass a shared allowance cap. Model-specific "
                                       "caps are shown separately.");
    column->addWidget(m_sharedCap);
    m_resetsRow = labelledRow("Available resets", &m_resets);
    column->addWidget(m_resetsRow);
    m_resetsNote
        = AnalysisPieces::note("Reported by Codex. View and apply them in Codex; the meter never redeems one.");
    column->addWidget(m_resetsNote);
    m_detailsChecked = AnalysisPieces::note({}, false, TextStyle::caption2);
    column->addWidget(m_detailsChecked);
    // Takes up spare height at the bottom, so the lines stay together at the top of a tall pane.
    column->addStretch(1);
}

// Can be called any number of times. Each call must settle the visibility of every optional line,
// since the widgets still carry the state of the content before.
void ObservationInspector::setContent(const InspectorContent& content, const NamedColor& tint)
{
    setLine(*m_headline, content.headline);
    // The old list is moved in and replaced by the returned one. The three functions match a block
    // to a window, make a missing block and refresh a kept one.
    m_windows = keepWidgets(
        std::move(m_windows), content.windows,
        [](const WindowBlock& block, const InspectorContent::WindowRow& window) { return block.shows(window); },
        [this, &tint](const InspectorContent::WindowRow& window) {
            // The block gets the pane as its parent at once, so it is owned before any layout
            // holds it, and it is filled before it is handed over.
            auto* block = new WindowBlock(tint);
            block->setParent(this);
            block->set(window, tint);
            return block;
        },
        [&tint](WindowBlock& block, const InspectorContent::WindowRow& window) { block.set(window, tint); });
    // Placing raises the blocks to the end of the pane's children; they are read between the
    // headline and the quality line, where they are drawn.
    const std::vector<QWidget*> blocks { m_windows.begin(), m_windows.end() };
    // The headline serves as the anchor because it is created once and stands directly above the
    // blocks.
    if (placeInOrder(*m_windowColumn, blocks))
        ReadingOrder::placeAfter(blocks, m_headline);

    setLine(*m_quality, content.quality);
    // An empty optional differs from both true and false, so the first call always styles the
    // label. Later calls restyle it only when the warning state flips.
    if (m_qualityWarning != content.qualityWarning) {
        m_qualityWarning = content.qualityWarning;
        AnalysisPieces::styleNote(*m_quality, content.qualityWarning);
    }
    m_paused->setVisible(content.paused);

    const auto& observation = content.observation;
    // Without an observation only this note shows. With one, the time, the use and the unit note
    // show, together with either the change or the note that there is none.
    m_noObservation->setVisible(!observation);
    m_observationTime->setVisible(bool(observation));
    m_usedRow->setVisible(bool(observation));
    // The observation is tested first, so its change is never read through an empty value. This
    // row and the note below are never visible together.
    m_changeRow->setVisible(observation && observation->change);
    m_noChange->setVisible(observation && !observation->change);
    m_changeNote->setVisible(bool(observation));
    // Rows that are hidden keep their last text; it is written anew before they show again, as
    // visibility and text follow the same conditions.
    if (observation) {
        setLine(*m_observationTime, observation->time);
        setLine(*m_used, observation->used);
        if (observation->change)
            setLine(*m_change, *observation->change);
    }

    m_sharedCap->setVisible(content.sharedCapNote);
    // Tests whether a figure was reported, not how large it is, so a text such as "0" still gets
    // its row.
    m_resetsRow->setVisible(content.codexDetails && content.availableResets);
    m_resetsNote->setVisible(content.codexDetails && content.availableResets);
    // Depends on the Codex details alone, so the line shows even when no resets were reported.
    m_detailsChecked->setVisible(content.codexDetails);
    if (content.codexDetails) {
        if (content.availableResets)
            setLine(*m_resets, *content.availableResets);
        setLine(*m_detailsChecked, content.detailsChecked);
    }
}

} // namespace tallyvane

namespace tallyvane::AnalysisSections {

namespace {

QString qstring(const std::string& text)
{
    return QString::fromStdString(text);
}

// 12-point text, fixed row height, no grid, no row numbers.
void styleTable(QTableView* table)
{
    QFont font = table->font();
    // Set in pixels like the row height below, so text and rows keep their proportion whatever the
    // resolution of the screen.
    font.setPixelSize(12);
    table->setFont(font);
    table->verticalHeader()->hide();
    // Fixed rows of one height: a ledger of a whole month must not be measured row by row.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(25);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    // The tables are for reading only: cells can be neither edited nor selected.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setHighlightSections(false);
}

// A table of texts with the given column titles, one row per entry.
QTableWidget* textTable(const QStringList& titles, const std::vector<std::vector<const std::string*>>& rows)
{
    // The pointers are read only during this call, as each text is copied into an item the table
    // owns. A row should hold one text per title, in the same order; cells without a text stay
    // empty.
    auto* table = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(titles.size()));
    table->setHorizontalHeaderLabels(titles);
    styleTable(table);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        int c = 0;
        for (const auto* text : rows[static_cast<std::size_t>(r)])
            table->setItem(r, c++, new QTableWidgetItem(qstring(*text)));
    }
    // The last column takes the width left over, so callers set widths only for the columns before
    // it.
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace

void planFit(QVBoxLayout* column, const PlanFitContent& content, const NamedColor& tint)
{
    // Without cycles there is nothing to assess, so the note stands alone, with no rows and no
    // coverage caption.
    if (!content.hasCycles) {
        column->addWidget(AnalysisPieces::note(content.empty, false, TextStyle::callout));
        return;
    }
    // The wording itself picks the style: an assessment that begins "Not enough" becomes a muted
    // note, and any other becomes normal text. Changing that opening where the text is written
    // changes the look here.
    const bool assessed = !content.assessment.starts_with("Not enough");
    column->addWidget(assessed ? AnalysisPieces::text(content.assessment, TextStyle::callout)
                               : AnalysisPieces::note(content.assessment, false, TextStyle::callout));
    for (const auto& row : content.rows) {
        auto* block = new QWidget;
        auto* lines = AnalysisPieces::column(block, 4);
        auto* peak = AnalysisPieces::text(row.peakText, TextStyle::callout);
        peak->setWordWrap(false);
        lines->addWidget(AnalysisPieces::spread(AnalysisPieces::text(row.label, TextStyle::callout), peak));
        // The bar is clamped to 100 while the text is not, so a peak of 104 fills the bar and the
        // text beside it is shown as given.
        lines->addWidget(AnalysisPieces::bar(row.peak, tint));
        lines->addWidget(AnalysisPieces::note(row.caption));
        column->addWidget(block);
    }
    column->addWidget(AnalysisPieces::note(content.caption));
}

QWidget* currentLimitsTable(const std::vector<QuotaObservation>& rows, const ReadingTables& tables)
{
    auto* holder = new QWidget;
    auto* column = AnalysisPieces::column(holder, 8);
    // Must stay alive and unchanged until textTable returns, since the lists below hold pointers
    // into these rows.
    const auto cells = tables.limits(rows);
    std::vector<std::vector<const std::string*>> texts;
    for (const auto& row : cells)
        texts.push_back({ &row.provider, &row.limit, &row.used, &row.reset });
    auto* table = textTable({ "Provider", "Limit", "Used", "Reset" }, texts);
    table->setColumnWidth(0, 70);
    table->setColumnWidth(1, 180);
    table->setColumnWidth(2, 60);
    // Follows the number of rows that were made, which need not be the number of observations
    // passed in.
    table->setFixedHeight(ReadingTables::limitsHeight(cells.size()));
    table->setObjectName(QStringLiteral("currentLimits"));
    column->addWidget(table);
    column->addWidget(AnalysisPieces::note(ReadingTables::kLimitsCaption));
    return holder;
}

QWidget* readingLedger(ReadingLedgerModel* model)
{
    auto* holder = new QWidget;
    auto* column = AnalysisPieces::column(holder, 8);
    auto* table = new QTableView;
    table->setObjectName(QStringLiteral("readingLedger"));
    // Styled before the rows arrive, so the header sizes its sections once.
    styleTable(table);
    // A view does not own its model, so the table is made its parent and deletes it in the end.
    // Give each ledger a model of its own and do not delete it elsewhere.
    model->setParent(table);
    table->setModel(model);
    // Widths come after setModel, because a header ignores a width for a column it does not have
    // yet. They add up to 740 pixels; a narrower page scrolls sideways.
    for (const auto& [at, width] : std::initializer_list<std::pair<int, int>> {
             { 0, 75 }, { 1, 110 }, { 2, 60 }, { 3, 125 }, { 4, 125 }, { 5, 125 }, { 6, 120 } })
        table->setColumnWidth(at, width);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The height stays the same however many readings there are; longer ledgers scroll inside the
    // table.
    table->setFixedHeight(ReadingTables::kLedgerHeight);
    column->addWidget(table);
    column->addWidget(AnalysisPieces::note(ReadingTables::kLedgerCaption));
    return holder;
}

namespace {

QWidget* serviceCard(const ServiceFreshnessContent::Card& card, const std::function<void()>& openAccounts)
{
    auto* block = new QWidget;
    auto* lines = AnalysisPieces::column(block, 6);
    auto* badge = AnalysisPieces::note(card.badge, card.badgeWarning);
    badge->setWordWrap(false);
    lines->addWidget(AnalysisPieces::spread(AnalysisPieces::text(card.name, TextStyle::headline), badge));
    lines->addWidget(AnalysisPieces::text(card.lastObserved, TextStyle::callout));
    lines->addWidget(AnalysisPieces::note(card.status));
    // An empty message is left out altogether, as an empty label would still take a line and its
    // spacing.
    if (!card.message.empty())
        lines->addWidget(AnalysisPieces::note(card.message));
    lines->addWidget(AnalysisPieces::note(card.retained));
    // The alignment keeps the button at its own width, so the free space beside it is not
    // clickable.
    if (card.settingsLink)
        lines->addWidget(AnalysisPieces::linkButton(QStringLiteral("Account and connection details"), openAccounts), 0,
            Qt::AlignLeft);
    return block;
}

QWidget* providerServiceCards(const ServiceFreshnessContent& content, const std::function<void()>& openAccounts)
{
    auto* cards = new QWidget;
    auto* cardColumn = AnalysisPieces::column(cards, 10);
    for (const auto& card : content.cards) {
        cardColumn->addWidget(serviceCard(card, openAccounts));
        // Follows the last card too, where it sets the cards apart from the caption.
        cardColumn->addWidget(AnalysisPieces::divider());
    }
    cardColumn->addWidget(AnalysisPieces::note(ServiceFreshnessContent::kCardsCaption));
    return cards;
}

QWidget* refreshAttemptLog(const ServiceFreshnessContent& content)
{
    auto* log = new QWidget;
    auto* logColumn = AnalysisPieces::column(log, 8);
    logColumn->addWidget(AnalysisPieces::text(content.counts, TextStyle::callout));
    std::vector<std::vector<const std::string*>> texts;
    // Points into `content`, which outlives the call to textTable; nothing keeps these pointers
    // afterwards.
    for (const auto& row : content.attempts)
        texts.push_back({ &row.time, &row.provider, &row.result, &row.duration });
    auto* table = textTable({ "Time", "Provider", "Result", "Duration" }, texts);
    table->setObjectName(QStringLiteral("refreshAttempts"));
    table->setColumnWidth(0, 170);
    table->setColumnWidth(1, 80);
    table->setColumnWidth(2, 100);
    // At 25 pixels a row this holds at most ten attempts, less the room the header takes; the rest
    // scroll.
    table->setFixedHeight(260);
    logColumn->addWidget(table);
    logColumn->addWidget(AnalysisPieces::note(ServiceFreshnessContent::kAttemptsCaption));
    return log;
}

} // namespace

// Shows the content as it is at the call. The link buttons copy `openAccounts`, so what it refers
// to must live as long as the returned widget.
QWidget* serviceAndFreshness(const ServiceFreshnessContent& content, const std::function<void()>& openAccounts)
{
    auto* holder = new QWidget;
    auto* column = AnalysisPieces::column(holder, 14);
    column->addWidget(new AnalysisSection(QStringLiteral("Provider service and reading freshness"),
        providerServiceCards(content, openAccounts), std::nullopt, true));
    column->addWidget(new AnalysisSection(
        QStringLiteral("Recorded refresh attempts"), refreshAttemptLog(content), std::nullopt, true));
    return holder;
}

} // namespace tallyvane::AnalysisSections
