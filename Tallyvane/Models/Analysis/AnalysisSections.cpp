#include "Tallyvane/Models/Analysis/AnalysisSections.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Models/Analysis/AnalysisPieces.h"
#include "Tallyvane/Models/Analysis/ReadingLedgerModel.h"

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
    font.setPixelSize(12);
    table->setFont(font);
    table->verticalHeader()->hide();
    // Fixed rows of one height: a ledger of a whole month must not be measured row by row.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(25);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setHighlightSections(false);
}

// A table of texts with the given column titles, one row per entry.
QTableWidget* textTable(const QStringList& titles, const std::vector<std::vector<const std::string*>>& rows)
{
    auto* table = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(titles.size()));
    table->setHorizontalHeaderLabels(titles);
    styleTable(table);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        int c = 0;
        for (const auto* text : rows[static_cast<std::size_t>(r)])
            table->setItem(r, c++, new QTableWidgetItem(qstring(*text)));
    }
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace

void planFit(QVBoxLayout* column, const PlanFitContent& content, const QColor& tint)
{
    if (!content.hasCycles) {
        column->addWidget(AnalysisPieces::note(content.empty, false, TextStyle::callout));
        return;
    }
    const bool assessed = !content.assessment.starts_with("Not enough");
    column->addWidget(assessed ? AnalysisPieces::text(content.assessment, TextStyle::callout)
                               : AnalysisPieces::note(content.assessment, false, TextStyle::callout));
    for (const auto& row : content.rows) {
        auto* block = new QWidget;
        auto* lines = AnalysisPieces::column(block, 4);
        auto* peak = AnalysisPieces::text(row.peakText, TextStyle::callout);
        peak->setWordWrap(false);
        lines->addWidget(AnalysisPieces::spread(AnalysisPieces::text(row.label, TextStyle::callout), peak));
        lines->addWidget(AnalysisPieces::bar(row.peak, tint));
        lines->addWidget(AnalysisPieces::note(row.caption));
        column->addWidget(block);
    }
    column->addWidget(AnalysisPieces::note(content.caption));
}

QWidget* inspector(const InspectorContent& content, const QColor& tint)
{
    auto* pane = new QWidget;
    auto* column = AnalysisPieces::column(pane, 12);
    column->addWidget(AnalysisPieces::text(content.headline, TextStyle::headline));
    for (const auto& window : content.windows) {
        auto* block = new QWidget;
        auto* lines = AnalysisPieces::column(block, 4);
        auto* used = AnalysisPieces::text(window.usedText, TextStyle::callout, Tone::primary, QFont::DemiBold);
        used->setWordWrap(false);
        lines->addWidget(
            AnalysisPieces::spread(AnalysisPieces::text(window.label, TextStyle::callout, Tone::secondary), used));
        lines->addWidget(AnalysisPieces::bar(window.used, tint));
        lines->addWidget(AnalysisPieces::note(window.countdown));
        block->setAccessibleName(qstring(window.label + ", " + window.usedText + ", " + window.countdown));
        column->addWidget(block);
    }
    column->addWidget(AnalysisPieces::note(content.quality, content.qualityWarning));
    if (content.paused)
        column->addWidget(AnalysisPieces::note("Automatic updates are paused.", true));
    column->addWidget(AnalysisPieces::divider());
    column->addWidget(AnalysisPieces::text("Selected observation", TextStyle::headline));
    if (!content.observation) {
        column->addWidget(AnalysisPieces::note("No observation close to this position. A gap is not zero usage."));
    } else {
        column->addWidget(AnalysisPieces::note(content.observation->time));
        column->addWidget(AnalysisPieces::labelled("Used", content.observation->used));
        if (content.observation->change)
            column->addWidget(AnalysisPieces::labelled("Change", *content.observation->change));
        else
            column->addWidget(AnalysisPieces::note("No continuous preceding reading for this change."));
        column->addWidget(
            AnalysisPieces::note("pp = percentage points between confirmed readings, not tokens or work time."));
    }
    column->addWidget(AnalysisPieces::divider());
    column->addWidget(AnalysisPieces::text("What can I change?", TextStyle::headline));
    column->addWidget(AnalysisPieces::text("Look for sustained increases and compare similar reset cycles before "
                                           "moving demanding work or changing a plan.",
        TextStyle::callout));
    if (content.sharedCapNote)
        column->addWidget(AnalysisPieces::note("Switching models cannot bypass a shared allowance cap. Model-specific "
                                               "caps are shown separately."));
    if (content.codexDetails) {
        if (content.availableResets) {
            column->addWidget(AnalysisPieces::labelled("Available resets", *content.availableResets));
            column->addWidget(
                AnalysisPieces::note("Reported by Codex. View and apply them in Codex; the meter never redeems one."));
        }
        column->addWidget(AnalysisPieces::note(content.detailsChecked, false, TextStyle::caption2));
    }
    column->addStretch(1);
    return pane;
}

QWidget* currentLimits(const std::vector<QuotaObservation>& rows, const ReadingTables& tables)
{
    auto* holder = new QWidget;
    auto* column = AnalysisPieces::column(holder, 8);
    const auto cells = tables.limits(rows);
    std::vector<std::vector<const std::string*>> texts;
    for (const auto& row : cells)
        texts.push_back({ &row.provider, &row.limit, &row.used, &row.reset });
    auto* table = textTable({ "Provider", "Limit", "Used", "Reset" }, texts);
    table->setColumnWidth(0, 70);
    table->setColumnWidth(1, 180);
    table->setColumnWidth(2, 60);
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
    model->setParent(table);
    table->setModel(model);
    for (const auto& [at, width] : std::initializer_list<std::pair<int, int>> {
             { 0, 75 }, { 1, 110 }, { 2, 60 }, { 3, 125 }, { 4, 125 }, { 5, 125 }, { 6, 120 } })
        table->setColumnWidth(at, width);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setFixedHeight(ReadingTables::kLedgerHeight);
    column->addWidget(table);
    column->addWidget(AnalysisPieces::note(ReadingTables::kLedgerCaption));
    return holder;
}

QWidget* serviceAndFreshness(const ServiceFreshnessContent& content, const std::function<void()>& openAccounts)
{
    auto* holder = new QWidget;
    auto* column = AnalysisPieces::column(holder, 14);

    auto* cards = new QWidget;
    auto* cardColumn = AnalysisPieces::column(cards, 10);
    for (const auto& card : content.cards) {
        auto* block = new QWidget;
        auto* lines = AnalysisPieces::column(block, 6);
        auto* badge = AnalysisPieces::note(card.badge, card.badgeWarning);
        badge->setWordWrap(false);
        lines->addWidget(AnalysisPieces::spread(AnalysisPieces::text(card.name, TextStyle::headline), badge));
        lines->addWidget(AnalysisPieces::text(card.lastObserved, TextStyle::callout));
        lines->addWidget(AnalysisPieces::note(card.status));
        if (!card.message.empty())
            lines->addWidget(AnalysisPieces::note(card.message));
        lines->addWidget(AnalysisPieces::note(card.retained));
        if (card.settingsLink)
            lines->addWidget(AnalysisPieces::linkButton(QStringLiteral("Account and connection details"), openAccounts),
                0, Qt::AlignLeft);
        cardColumn->addWidget(block);
        cardColumn->addWidget(AnalysisPieces::divider());
    }
    cardColumn->addWidget(AnalysisPieces::note(ServiceFreshnessContent::kCardsCaption));
    column->addWidget(
        new AnalysisSection(QStringLiteral("Provider service and reading freshness"), cards, std::nullopt, true));

    auto* log = new QWidget;
    auto* logColumn = AnalysisPieces::column(log, 8);
    logColumn->addWidget(AnalysisPieces::text(content.counts, TextStyle::callout));
    std::vector<std::vector<const std::string*>> texts;
    for (const auto& row : content.attempts)
        texts.push_back({ &row.time, &row.provider, &row.result, &row.duration });
    auto* table = textTable({ "Time", "Provider", "Result", "Duration" }, texts);
    table->setObjectName(QStringLiteral("refreshAttempts"));
    table->setColumnWidth(0, 170);
    table->setColumnWidth(1, 80);
    table->setColumnWidth(2, 100);
    table->setFixedHeight(260);
    logColumn->addWidget(table);
    logColumn->addWidget(AnalysisPieces::note(ServiceFreshnessContent::kAttemptsCaption));
    column->addWidget(new AnalysisSection(QStringLiteral("Recorded refresh attempts"), log, std::nullopt, true));
    return holder;
}

} // namespace tallyvane::AnalysisSections
