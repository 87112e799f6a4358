/*
 * Draws the summary of providers: a table of clickable rows above the daily token chart and the
 * coming resets. Page::fill hands one context to both halves; the table turns each provider's
 * insights into plain texts and percentages through row() and passes them to that provider's
 * widget, while the chart gets its series from localSeries(). Widgets are kept between fills and
 * take new figures in place, so focus and layout survive a redraw, and parts are rebuilt when the
 * set or order of what they show changes. The rows keep a copy of the open callback, replaced at
 * every fill, and call it with their own kind when clicked.
 */
#include "Tallyvane/Models/Page/ModelsSummaryPage.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/ChevronMark.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/LineCappedLabel.h"
#include "Tallyvane/Kit/ReadingOrder.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Models/ModelInsightTexts.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/Page/LegendSwatch.h"
#include "Tallyvane/Models/Page/ModelComingUp.h"
#include "Tallyvane/Models/Page/ProviderDot.h"

namespace tallyvane::ModelsSummaryPage {

namespace {

// 30 days of 86,400 seconds, matching the "last 30 days" subtitle of the local activity section.
constexpr double kLocalPeriodSeconds = 2'592'000;
constexpr Tone kChevronTone = Tone::secondary;

QLabel* summaryLabel(
    const std::string& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* label = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*label, style, tone, weight);
    return label;
}

// Setting a label's text can trigger a new layout, so a redraw that brings the same words leaves
// the label untouched.
void showText(QLabel& label, const std::string& text)
{
    const QString shown = QString::fromStdString(text);
    if (label.text() != shown)
        label.setText(shown);
}

// The weekly bar: the track, the marker of the expected peak, the fill of the week's use, in the
// colours of the appearance in force when painted.
class WeeklyBar : public QWidget {
public:
    // The colour is kept by reference, not copied, so it has to outlive the bar.
    WeeklyBar(const NamedColor& color, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
    {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setValues(std::optional<double> fill, std::optional<double> marker)
    {
        // Equal readings, including two absent ones, cause no repaint. A NaN compares unequal to
        // itself, which costs just an extra repaint.
        if (fill == m_fill && marker == m_marker)
            return;
        m_fill = fill;
        m_marker = marker;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Every capsule starts at the left edge and has the full height, so the three differ in
        // width and colour alone, and a later one covers an earlier one.
        const auto capsule = [&](double capsuleWidth, QColor fill) {
            QPainterPath path;
            path.addRoundedRect(QRectF(0, 0, capsuleWidth, height()), height() / 2.0, height() / 2.0);
            painter.fillPath(path, fill);
        };
        capsule(width(), withOpacity(systemColor(SystemColor::secondaryLabel), 0.12));
        const QColor color = m_color.resolve();
        // Painted before the fill so that the part beyond the current use stays visible: with 50
        // used and a marker of 80, the paler tint shows from 50 to 80 percent of the width. A
        // marker at or below the fill is hidden beneath it. The width is not limited here; row()
        // caps the marker at 100.
        if (m_marker)
            capsule(width() * *m_marker / 100, withOpacity(color, 0.28));
        if (m_fill)
            capsule(fillWidth(*m_fill, width()), color);
    }

private:
    const NamedColor& m_color;
    std::optional<double> m_fill;
    std::optional<double> m_marker;
};

// A whole provider row is one flat button, for the pointer anywhere on it and for the keyboard; it
// belongs to its provider and takes each redraw's figures.
class ProviderRow : public QAbstractButton {
public:
    // Lays out the columns once with empty texts; set() supplies the figures. The name and reset
    // columns have fixed widths and the bar and verdict share the rest equally, because each row
    // has its own layout and the columns would otherwise not line up from one row to the next.
    ProviderRow(const ModelKind& kind, QWidget* parent)
        : QAbstractButton(parent)
        , m_kind(kind)
    {
        setFocusPolicy(Qt::StrongFocus);
        // Its height follows its texts' lines, as a plain row's would.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QString::fromStdString(kind.displayName()));
        const NamedColor& color = MeterChartStyle::providerColor(kind.rawValue);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 12, 0, 12);
        layout->setSpacing(16);

        auto* name = new QWidget(this);
        auto* nameLayout = new QHBoxLayout(name);
        nameLayout->setContentsMargins(0, 0, 0, 0);
        nameLayout->setSpacing(8);
        nameLayout->addWidget(new ProviderDot(color, 0, name), 0, Qt::AlignVCenter);
        nameLayout->addWidget(
            summaryLabel(kind.displayName(), TextStyle::body, Tone::primary, name, QFont::DemiBold), 1);
        name->setFixedWidth(110);
        layout->addWidget(name);

        auto* weekly = new QWidget(this);
        auto* weeklyLayout = new QVBoxLayout(weekly);
        weeklyLayout->setContentsMargins(0, 0, 0, 0);
        weeklyLayout->setSpacing(5);
        m_bar = new WeeklyBar(color, weekly);
        weeklyLayout->addWidget(m_bar);
        m_caption = summaryLabel({}, TextStyle::caption, Tone::secondary, weekly);
        weeklyLayout->addWidget(m_caption);
        layout->addWidget(weekly, 1);

        auto* verdict = new QWidget(this);
        auto* verdictLayout = new QVBoxLayout(verdict);
        verdictLayout->setContentsMargins(0, 0, 0, 0);
        verdictLayout->setSpacing(2);
        m_headline = summaryLabel({}, TextStyle::body, Tone::primary, verdict, QFont::DemiBold);
        m_headline->setWordWrap(true);
        verdictLayout->addWidget(m_headline);
        m_second = new LineCappedLabel(2, verdict);
        TextStyles::apply(*m_second, TextStyle::caption, Tone::secondary);
        verdictLayout->addWidget(m_second);
        layout->addWidget(verdict, 1);

        m_reset = summaryLabel({}, TextStyle::caption, Tone::secondary, this);
        m_reset->setFixedWidth(170);
        m_reset->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(m_reset);
        // The stroke spans two thirds of its box: as tall as the caption's letters are wide apart
        // (its em), and thick enough to stay a whole pixel.
        const int chevronSide = int(std::lround(1.5 * QFontInfo(TextStyles::font(TextStyle::caption)).pixelSize()));
        // With a caption em of 11 pixels the side is 16.5, rounded to 17.
        auto* chevron = new ChevronMark(false, chevronSide, this, kChevronTone);
        chevron->setObjectName(QStringLiteral("providerChevron"));
        chevron->setFixedSize(chevronSide, chevronSide);
        layout->addWidget(chevron, 0, Qt::AlignVCenter);
        // The callback is looked up at the moment of the click, so the connection made here serves
        // whichever one set() stored last. Before the first set() it is empty and a click does
        // nothing.
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_open)
                m_open(m_kind);
        });
    }

    const ModelKind& kind() const { return m_kind; }

    // Takes over a redraw's content. The callback is replaced even when no text changed, since it
    // may capture state of the latest redraw.
    void set(const Row& content, const Open& open)
    {
        m_open = open;
        m_bar->setValues(content.fill, content.marker);
        showText(*m_caption, content.caption);
        showText(*m_headline, content.headline);
        // The colour is applied again only when the warning flips. This relies on m_warning
        // starting as false, in step with the primary tone the constructor gave the headline.
        if (content.warning != m_warning) {
            m_warning = content.warning;
            if (m_warning)
                TextStyles::applyColor(*m_headline, [] { return textColor(SystemColor::orange); });
            else
                TextStyles::applyColor(*m_headline, Tone::primary);
        }
        m_second->setFullText(QString::fromStdString(content.secondLine));
        showText(*m_reset, content.reset);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Flat: only the keyboard focus is drawn, around the whole row.
        if (!hasFocus())
            return;
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Return opens the provider as Space does, as on a default button.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            click();
        else
            QAbstractButton::keyPressEvent(event);
    }

private:
    // A copy, so the row can still name its provider after the insights it was built from are
    // gone.
    ModelKind m_kind;
    Open m_open;
    WeeklyBar* m_bar;
    QLabel* m_caption;
    QLabel* m_headline;
    LineCappedLabel* m_second;
    QLabel* m_reset;
    bool m_warning = false;
};

// The tokens per day of the tools' ledgers, or the hint to connect one. The chart takes new
// figures in place; it is built again only when the tools shown change.
class LocalActivity : public QWidget {
public:
    explicit LocalActivity(QWidget* parent = nullptr)
        : QWidget(parent)
        , m_layout(new QVBoxLayout(this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
    }

    // Compares the names of the series with those last built. Equal names keep the widget and its
    // legend and just feed the chart; different names replace the whole content, including the
    // switch between hint and chart.
    void fill(const ModelPageContext& context, const LedgerOf& ledger)
    {
        auto series = localSeries(ledger, context.now, context.calendar);
        std::vector<std::string> shape;
        for (const auto& entry : series)
            shape.push_back(entry.name);
        // On the first fill without any ledger both name lists are empty and equal, so the missing
        // content has to be tested too, or the hint would not be created.
        if (shape != m_shape || !m_content) {
            m_shape = std::move(shape);
            // The chart is a child of the content and dies with it, so its pointer is cleared
            // before the new content is made. Only chartBox() sets it again; with the hint it
            // stays null and the update below is skipped.
            delete m_content;
            m_chart = nullptr;
            m_content = series.empty() ? hint() : chartBox(series);
            m_layout->addWidget(m_content);
        }
        if (m_chart) {
            // The series are moved here, after chartBox() has read them. The 30 and 190 are the
            // same as in chartBox(), which takes the chart's fixed height from them, so change
            // both places together.
            const ModelDailyBars bars { std::move(series), 30, 190 };
            m_chart->setCalendar(context.calendar);
            m_chart->setContent(bars.content(context.now, context.calendar, context.format));
        }
    }

private:
    QWidget* hint()
    {
        auto* label = summaryLabel("Connect a usage log on Codex or Claude", TextStyle::body, Tone::secondary, this);
        label->setContentsMargins(0, 8, 0, 8);
        return label;
    }
    QWidget* chartBox(const std::vector<ModelDailyBars::Series>& series)
    {
        const ModelDailyBars bars { series, 30, 190 };
        auto* box = new QWidget(this);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        m_chart = new ChartView(box);
        m_chart->setFixedHeight(int(bars.height));
        layout->addWidget(m_chart);
        // The legend is built with the box and not updated later. That holds because it depends on
        // the series' names and colour keys, and a change of names rebuilds the box.
        if (bars.showsLegend()) {
            std::vector<LegendSwatch> swatches;
            for (const auto& entry : bars.series)
                swatches.push_back({ .label = entry.name, .named = MeterChartStyle::byKey(entry.colorKey) });
            layout->addWidget(legendRow(swatches, box));
        }
        return box;
    }

    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    // Null while the hint is shown.
    ChartView* m_chart = nullptr;
    std::vector<std::string> m_shape;
};

} // namespace

// Turns a percentage into a bar length between 3 pixels and the full width. In a width of 300, 45
// gives 135, 130 is capped to 300, and 0.5 would give 1.5 and is raised to 3, so a tiny or zero
// reading still shows. NaN and infinities also give 3, as the comparisons below would not handle
// NaN reliably.
double fillWidth(double used, double width)
{
    if (!std::isfinite(used))
        return 3;
    return std::max(std::min(used, 100.0) * width / 100, 3.0);
}

// Builds a row's content without touching a widget. Fields without data stay empty: with no weekly
// reading there is no fill and no reset text, though a marker and a second line are still
// possible.
Row row(const ModelInsights& insights, const ModelPageContext& context)
{
    Row result;
    result.caption = "Weekly · ";
    if (insights.weekly) {
        result.caption += ModelTexts::percentText(insights.weekly->used);
        // An outdated reading is still shown, marked as the last one known.
        if (!insights.isFresh())
            result.caption += " (last)";
        result.fill = insights.weekly->used;
        if (insights.weekly->reset)
            result.reset = "Resets "
                + ModelTexts::timeText(roundedToMinute(*insights.weekly->reset), context.now, context.format);
    } else {
        result.caption += "no reading";
    }
    const auto typical = insights.cycleStatistics();
    // The marker prefers this cycle's projection and falls back to the typical peak of the cycle
    // statistics. Both are capped at 100 because the bar draws the marker unclamped: a projection
    // of 130 puts it at the right end.
    const auto projected = insights.projection ? insights.projection->highestAtReset() : std::nullopt;
    if (projected)
        result.marker = std::min(*projected, 100.0);
    else if (typical)
        result.marker = std::min(*typical, 100.0);
    const auto verdict = ModelInsightTexts::weeklyCapInsight(insights, context.now, context.format);
    result.headline = verdict.headline;
    result.warning = verdict.tone == InsightAnswer::Tone::warning;
    // One line has room for one fact, so the first that applies wins: the typical peak, then the
    // status of an outdated reading, then the short window's use. If none applies the line stays
    // empty.
    if (typical)
        result.secondLine = "Typical peak ≈ " + ModelTexts::percentText(*typical);
    else if (!insights.isFresh())
        result.secondLine = ModelInsightTexts::statusLine(insights, context.now, context.format);
    else if (insights.shortWindow)
        result.secondLine = "5-hour " + ModelTexts::percentText(insights.shortWindow->used);
    return result;
}

// Gives one series per tool that has a ledger, in the order of kLocalUsageTools. An empty ledger
// function or a null index skips the tool. A ledger without recent tokens still yields a series,
// so the hint to connect a log appears only when no tool has a ledger.
std::vector<ModelDailyBars::Series> localSeries(const LedgerOf& ledger, Date now, const Calendar& calendar)
{
    std::vector<ModelDailyBars::Series> series;
    const Date since = now - Seconds(kLocalPeriodSeconds);
    for (const auto tool : kLocalUsageTools) {
        const LocalUsageHourIndex* found = ledger ? ledger(tool) : nullptr;
        if (!found)
            continue;
        // Every tool other than Codex gets the Claude key, so a tool added to kLocalUsageTools
        // needs its own case here.
        const char* key = tool == LocalUsageTool::codex ? "codex" : "claude";
        series.push_back(
            { .name = std::string(displayName(tool)), .days = found->dailyTotals(since, calendar), .colorKey = key });
    }
    return series;
}

// The provider rows, one per provider in the insights' order, with a divider between two.
class Page::Table : public RoundedPanel {
public:
    Table()
        : RoundedPanel({ 10, secondary(0.06), secondary(0.14), 1 })
        , m_layout(new QVBoxLayout(this))
    {
        setObjectName(QStringLiteral("providerTable"));
        m_layout->setContentsMargins(16, 4, 16, 4);
        m_layout->setSpacing(0);
    }

    // Matches existing rows to the insights by kind, so a provider keeps its widget, and with it
    // the keyboard focus, when the figures or the order change. This relies on a kind occurring
    // once in context.all.
    void fill(const ModelPageContext& context, const Open& open)
    {
        std::vector<ProviderRow*> rows;
        for (const auto& insights : context.all) {
            const auto kept = std::ranges::find(m_rows, insights.kind, &ProviderRow::kind);
            rows.push_back(kept != m_rows.end() ? *kept : new ProviderRow(insights.kind, this));
            rows.back()->set(row(insights, context), open);
        }
        // The same widgets in the same order need no new layout; their figures were already set in
        // the loop above.
        if (rows == m_rows)
            return;
        // Deleting a widget also takes it out of the layout, so the emptying below meets only
        // items of live widgets.
        for (auto* gone : m_rows)
            if (std::ranges::find(rows, gone) == rows.end())
                delete gone;
        // This deletes the layout's items, not the widgets in them, which the table still owns as
        // their parent and which are added again below.
        while (m_layout->count() > 0)
            delete m_layout->takeAt(0);
        // The size is unsigned, so an empty table needs its own case: 0 - 1 would wrap to a huge
        // count. Three rows need two dividers.
        const std::size_t dividers = rows.empty() ? 0 : rows.size() - 1;
        while (m_dividers.size() > dividers) {
            delete m_dividers.back();
            m_dividers.pop_back();
        }
        while (m_dividers.size() < dividers)
            m_dividers.push_back(listDivider(QStringLiteral("providerDivider"), this));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            m_layout->addWidget(rows[i]);
            if (i < dividers)
                m_layout->addWidget(m_dividers[i]);
        }
        // Read in their new order too, ahead of the dividers.
        ReadingOrder::placeAfter({ rows.begin(), rows.end() }, nullptr);
        // A child created under a parent that is already visible starts hidden, so new rows are
        // shown explicitly. If the table is not visible yet, they appear together with it.
        if (isVisible())
            for (auto* each : rows)
                each->show();
        m_rows = std::move(rows);
    }

private:
    // Returns a function instead of a finished colour, so the system colour is looked up at each
    // call and can follow a change of appearance.
    static std::function<QColor()> secondary(double opacity)
    {
        return [opacity] { return withOpacity(systemColor(SystemColor::secondaryLabel), opacity); };
    }

    QVBoxLayout* m_layout;
    std::vector<ProviderRow*> m_rows;
    std::vector<QWidget*> m_dividers;
};

// The local activity and the coming resets: side by side on a wide page, else one below the other.
class Page::Beside : public QWidget {
public:
    Beside()
        : m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
        , m_local(new LocalActivity)
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(14);
        m_main = new InsightSection(QStringLiteral("Local activity by day"),
            QStringLiteral("This computer · last 30 days"),
            QStringLiteral(
                "Tokens recorded on this computer by Codex and Claude Code. The two tools count tokens differently, "
                "so compare timing rather than bar heights."),
            m_local, nullptr, this);
        m_layout->addWidget(m_main, 1);
    }

    // The side section needs a context to be built, so it is made at the first fill and refreshed
    // afterwards. The arrangement is set anew each time, since the page's width may have crossed
    // the limit in between.
    void fill(const ModelPageContext& context, const LedgerOf& ledger)
    {
        m_local->fill(context, ledger);
        if (!m_side) {
            m_side = ModelComingUp::section(context, std::nullopt);
            m_layout->addWidget(m_side);
        } else {
            ModelComingUp::refresh(*m_side, context);
        }
        const bool row = context.width >= ModelPageContext::kSideBySideWidth;
        m_layout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // Side by side, both parts keep to the top, so the shorter one is not stretched to the
        // height of the taller. Stacked, the empty alignment lets them fill their cells again.
        m_layout->setAlignment(m_main, row ? Qt::AlignTop : Qt::Alignment());
        m_layout->setAlignment(m_side, row ? Qt::AlignTop : Qt::Alignment());
        if (row) {
            m_side->setFixedWidth(int(context.sideWidth()));
        } else {
            // setFixedWidth() sets both the minimum and the maximum, so both are released here;
            // otherwise the section would keep its side width after the page became narrow.
            m_side->setMinimumWidth(0);
            m_side->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }

private:
    QBoxLayout* m_layout;
    LocalActivity* m_local;
    QWidget* m_main;
    // Null until the first fill.
    QWidget* m_side = nullptr;
};

Page::Page(QWidget* parent)
    : QWidget(parent)
    , m_table(new Table)
    , m_beside(new Beside)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(summaryLabel("Models", TextStyle::title2, Tone::primary, this, QFont::DemiBold));
    layout->addWidget(m_table);
    layout->addWidget(m_beside);
    layout->addStretch(1);
}

// Can be called again for every redraw. Context and ledger are read during the call, while a copy
// of the callback stays in the rows, so whatever it captures must remain valid until the next fill
// or the end of the page.
void Page::fill(const ModelPageContext& context, const LedgerOf& ledger, const Open& open)
{
    m_table->fill(context, open);
    m_beside->fill(context, ledger);
}

// Returns a page that is already filled. It is created without naming a parent, so the caller has
// to place it in a widget or delete it.
Page* build(const ModelPageContext& context, const LedgerOf& ledger, const Open& open)
{
    auto* page = new Page;
    page->fill(context, ledger, open);
    return page;
}

} // namespace tallyvane::ModelsSummaryPage
