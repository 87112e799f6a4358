// The system page's memory and CPU sections.
#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QVBoxLayout>

#include <cmath>
#include <ranges>

#include "MeterCore/Utf8Text.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/DashboardParts.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/MenuFlow.h"
#include "Tallyvane/System/Page/CPURows.h"
#include "Tallyvane/System/Page/CPUStackChart.h"
#include "Tallyvane/System/Page/CPUStackContent.h"
#include "Tallyvane/System/Page/MemoryBarViews.h"
#include "Tallyvane/System/Page/MemoryInsights.h"
#include "Tallyvane/System/Page/MemoryRows.h"
#include "Tallyvane/System/Page/SystemFormat.h"
#include "Tallyvane/System/Page/SystemPageBlocks.h"
#include "Tallyvane/System/Page/SystemWorkspace.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

namespace {

using SystemPageBlocks::cell;
using SystemPageBlocks::label;

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// The tables' text columns: the memory notes and the biggest process. Both keep one line for a
// name (cut with "…"). A page narrower than the width where the cards stand in a row gives the
// biggest process less room, so the application names keep theirs in the narrowest window.
constexpr int kNoteWidth = 210;
constexpr int kTopWidth = 280;
constexpr int kNarrowTopWidth = 130;

// A table row that is one button: a click anywhere on it, or Space or Enter while it has the
// keyboard's focus, runs the action. Its parts draw the row; the button adds only a focus frame.
class MemoryRowButton : public QAbstractButton {
public:
    MemoryRowButton(
        const std::string& name, std::function<void()> action, std::optional<bool> expanded, QWidget* parent)
        : QAbstractButton(parent)
        , m_action(std::move(action))
    {
        // The raw application name is kept as a property because rebuilding the section makes new
        // buttons: focusedMemoryRow reads the property before, and focusMemoryRow looks for the
        // same value after.
        setProperty(kRowName, QString::fromStdString(name));
        // A plain widget's policy, not a button's: the row shrinks with the page, its name cut.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // An openable row is reached with Tab; a click does not leave a frame on it.
        setFocusPolicy(m_action ? Qt::TabFocus : Qt::NoFocus);
        if (m_action)
            setCursor(Qt::PointingHandCursor);
        // Its state before its name: naming it makes the interface that carries the state.
        if (expanded)
            AccessibleElement::setExpanded(*this, *expanded);
        // The action is looked up at the moment of the click, so setAction can replace it without
        // connecting again. An empty action makes the click do nothing.
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_action)
                m_action();
        });
    }
    // Another application's row in the same place: the cursor stays, as the row stays openable.
    void setAction(const std::string& name, std::function<void()> action)
    {
        // Only the name and the action change here. Focus policy, cursor and expanded state were
        // settled in the constructor, so a row may be reused only for an application that opens in
        // the same way; memoryStructure records that in its " app" and " open" marks.
        setProperty(kRowName, QString::fromStdString(name));
        m_action = std::move(action);
    }
    static constexpr const char* kRowName = "memoryRowName";

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Return and Enter go to click(), which emits clicked just as a mouse click does, so there
        // is one path to the action. Other keys, Space among them, are left to the base class.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            click();
        else
            QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus())
            return;
        QStylePainter painter(this);
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
    }

private:
    std::function<void()> m_action;
};

// The chevron before a row's name: turned down while the row is open, invisible when it cannot open.
class RowChevron : public QWidget {
public:
    RowChevron(bool visible, bool open, QWidget* parent)
        : QWidget(parent)
        , m_visible(visible)
        , m_open(open)
    {
        // The size is fixed even for a chevron that draws nothing, so the names of rows that open
        // and rows that don't start at the same x.
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_visible)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(TextStyles::color(Tone::secondary), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // With the origin in the middle of the 12 by 12 widget, turning by 90 degrees keeps the
        // chevron centred. The tip at (2, 0) points right while closed; turned, it lies at (0, 2),
        // which is (6, 8) in the widget, and points down.
        painter.translate(6, 6);
        if (m_open)
            painter.rotate(90);
        painter.drawPolyline(QPolygonF({ QPointF(-1.5, -3.5), QPointF(2, 0), QPointF(-1.5, 3.5) }));
    }

private:
    bool m_visible;
    bool m_open;
};

QColor orange()
{
    return systemColor(SystemColor::orange);
}

// The text is cut in two only to put the processor count between the halves. The 10 seconds are
// written out in words here, not taken from ProcessMonitor::kReadInterval.
QString cpuInfo(int processors)
{
    return utf8("Each app\u2019s share of the processor, stacked, in cores: 1.0 means one core fully busy, and this "
                "computer has ")
        + QString::number(processors)
        + utf8(". Per-app CPU comes from each process\u2019s CPU time, read every 10 seconds. Processes that start and "
               "finish between readings count towards the app that launched them; tools run outside any app are "
               "grouped as Command-line tools. System processes such as the display server and kernel threads are "
               "counted under System.");
}

// Which text applies depends on where the snapshot's figures come from. The caller also passes
// false while there is no snapshot, so the longer text about resident memory is the one shown
// then.
QString memoryInfo(bool fromHelper)
{
    if (fromHelper)
        return utf8("Each block is one app\u2019s total, including its helper processes and any tool servers it "
                    "started. Memory is each process\u2019s footprint, the same figure as System Monitor\u2019s Memory "
                    "column, including processes owned by the system such as the display server. Today and 7 days "
                    "show averages from the app\u2019s per-app history.");
    return utf8("Each block is one app\u2019s total, including its helper processes and any tool servers it started. "
                "Memory counts each process\u2019s resident memory plus its pages that the system has compressed or "
                "swapped to disk, measured by walking its memory regions every 10 minutes. This is close to, but "
                "usually below, System Monitor\u2019s Memory column, which also includes graphics and system "
                "allocations not visible here. Processes owned by the system itself (such as the display server) "
                "can\u2019t be read individually. Today and 7 days show averages from the app\u2019s per-app "
                "history.");
}

// The CPU table's rows: the first eight applications from half a percent of a core on.
auto tableRows(const std::vector<CPURow>& rows)
{
    // The filter runs before the limit, so a row at 0.4 percent is skipped without using up one of
    // the eight places. The result is a lazy view into the caller's vector: it keeps the vector's
    // order, copies nothing, and must not outlive it.
    return rows | std::views::filter([](const CPURow& row) { return row.cpu >= 0.5; }) | std::views::take(8);
}

// Four entries, because setRow takes the same array for both tables. A CPU row has only three
// figure labels; its fourth pointer is null and the empty text here is never shown. An application
// without a biggest process gets an empty cell.
std::array<std::string, 4> cpuFigures(const CPURow& row)
{
    return { SystemFormat::percent(row.cpu), SystemFormat::percent(row.peak),
        Utf8Text::visibleControls(row.top.value_or("")), "" };
}

// A name column's text: where the row has no room for the whole name, it ends in "…" rather than
// widening the page (its minimum width is next to nothing, so the row shrinks it first).
ElidedLabel* nameLabel(
    const std::string& text, QWidget* parent, TextStyle style = TextStyle::body, Tone tone = Tone::primary)
{
    auto* result = new ElidedLabel(Qt::ElideRight, QString::fromStdString(text), parent);
    TextStyles::apply(*result, style, tone);
    return result;
}

// The memory notes' column. A narrow page gives the names the room its notes leave: the column is
// as wide as the longest note shown (in steps of 10 points, so a figure that changes by a digit
// keeps it), never wider than in a wide page; a table without notes has none.
int noteColumnWidth(const std::vector<MemoryRow>& rows, bool wide)
{
    if (wide)
        return kNoteWidth;
    // Measured in the caption style because memoryTable draws the notes in it; with another font
    // here the column would no longer fit its text.
    const QFontMetrics metrics(TextStyles::font(TextStyle::caption));
    int longest = 0;
    for (std::size_t i = 0; i < std::min(rows.size(), MemoryRows::kTableRows); ++i)
        longest = std::max(longest, metrics.horizontalAdvance(QString::fromStdString(MemoryRows::note(rows[i]).text)));
    // Adding 9 before the whole-number division rounds up to the next ten: 83 becomes 90, 80 stays
    // 80, and 0 stays 0, so a table without notes gives the column no width. A note of 214 would
    // round to 220 and is held at 210.
    return std::min(kNoteWidth, (longest + 9) / 10 * 10);
}

QLabel* placeholder(const char* text, QWidget* parent)
{
    auto* result = label(text, parent, TextStyle::body, Tone::secondary);
    result->setContentsMargins(0, 8, 0, 8);
    return result;
}

} // namespace

namespace {

// The order must match the figures array that memoryTable stores for each row: memory, CPU,
// processes, note. An unknown process count becomes an empty text rather than a zero.
std::array<std::string, 4> memoryFigures(const MemoryRow& row)
{
    return { SystemFormat::bytes(row.memory), SystemFormat::percent(row.cpu),
        row.processes ? std::to_string(*row.processes) : std::string(), MemoryRows::note(row).text };
}

// One figure for each of the three cells memoryTable makes in a group's line, in the same order.
// Groups have no note, so their line ends in an empty cell instead.
std::array<std::string, 3> groupFigures(const ProcessItemUsage& group)
{
    return { SystemFormat::bytes(double(group.estimate)), SystemFormat::percent(group.cpu),
        std::to_string(group.count) };
}

// Describes the parts of a group's line that an update in place does not touch: its label and its
// tags, with a star for an orange one. A group "Workers" with a plain tag "idle" and an orange tag
// "large" gives "Workers", "idle" and "large*" with tabs between them. A change in any of these
// makes the structure differ and the section is built again.
std::string groupShape(const ProcessItemUsage& group)
{
    std::string shape = group.label;
    for (const auto& tag : MemoryRows::groupTags(group))
        shape += '\t' + tag.text + (tag.orange ? "*" : "");
    return shape;
}

// The total is set back to zero first, so the caller's old value does not matter. It adds up every
// row, also those past the table's limit, so the "Average" line can be larger than the sum of the
// rows listed below it.
std::vector<std::pair<std::string, double>> stackBlocks(const std::vector<MemoryRow>& rows, double& total)
{
    std::vector<std::pair<std::string, double>> blocks;
    total = 0;
    for (const auto& row : rows) {
        blocks.emplace_back(row.name, row.memory);
        total += row.memory;
    }
    return blocks;
}

// Writes a figure or name into a label that already exists. An ElidedLabel is tested first and
// compared by its full text, since that is what the caller supplied. A label with word wrap goes
// through setWrappedText, the same way cpuSection first filled it, so that its text is treated
// alike when built and when updated.
void setShownText(QLabel& label, const std::string& text)
{
    const auto fresh = QString::fromStdString(text);
    if (auto* elided = qobject_cast<ElidedLabel*>(&label)) {
        if (elided->fullText() != fresh)
            elided->setFullText(fresh);
    } else if (label.wordWrap())
        SystemPageBlocks::setWrappedText(label, fresh);
    // An equal text set again still asks the layouts above for a new size.
    else if (label.text() != fresh)
        label.setText(fresh);
}

} // namespace

// The table's rows and which notes are orange; live, also which rows open and what their groups
// are, the measuring line and the estimates' mark with the explanation they go with.
std::vector<std::string> SystemWorkspace::memoryStructure(
    const Frame& frame, const std::vector<MemoryRow>& rows, bool live) const
{
    // The result is compared as a whole with the one stored when the widgets were built. Figures
    // and application names are left out on purpose: updateMemorySection can write those into
    // existing labels, so a new order of applications alone need not rebuild the table. The width
    // goes in because the note cells get it as a fixed width.
    std::vector<std::string> structure { std::to_string(noteColumnWidth(rows, m_builtWide)) + " note width" };
    if (live)
        structure.emplace_back(std::string(MemoryInsights::isMeasuringMemory(frame.snapshot) ? "measuring" : "")
            + (frame.snapshot && frame.snapshot->fromHelper ? " footprints" : ""));
    // One entry for each table row, in order, so a different number of rows also makes the
    // structures unequal. An orange, open row with one untagged group "Tabs" gives "orange app
    // open", a line break and "Tabs"; a plain row that cannot open gives an empty text. The two
    // limits are the same as in memoryTable, so what is compared is what is shown.
    for (std::size_t i = 0; i < std::min(rows.size(), MemoryRows::kTableRows); ++i) {
        const auto& row = rows[i];
        std::string shape = MemoryRows::note(row).orange ? "orange" : "";
        if (row.app) {
            shape += " app";
            if (m_expanded.contains(row.name)) {
                shape += " open";
                for (std::size_t g = 0; g < std::min(row.app->items.size(), MemoryRows::kOpenedGroups); ++g)
                    shape += '\n' + groupShape(row.app->items[g]);
            }
        }
        structure.push_back(std::move(shape));
    }
    return structure;
}

// Refills the section's existing widgets and returns true, or returns false when they no longer
// fit the data and memorySection has to build new ones. All checks come before the first change,
// so a false result leaves the shown widgets as they were.
bool SystemWorkspace::updateMemorySection(const Frame& frame, PeriodSummaries& summaries)
{
    const auto period = memoryPeriod();
    if (!m_memoryShown || m_memoryShown->period != period || !m_memoryShown->bar)
        return false;
    const bool live = period == SystemPeriod::now;
    const auto rows = live ? MemoryRows::memoryRows(frame.snapshot) : MemoryRows::memoryRows(summaries.of(period));
    // Without rows the section must change to its placeholder, which only a rebuild can do. Equal
    // structures are also what the indexing below relies on: they mean as many rows, and in open
    // rows as many groups, as there are widgets.
    if (rows.empty() || memoryStructure(frame, rows, live) != m_memoryShown->structure)
        return false;
    double total = 0;
    m_memoryShown->bar->setRows(stackBlocks(rows, total), frame.physical);
    // Equal blocks in other colours: the bar asks for its colours when it paints.
    if (!m_memoryKey || (m_colors && m_memoryKey->colored != m_colors->names()))
        m_memoryShown->bar->update();
    // The average line exists only for a past period and the placement bar only for the live one,
    // so at most one of these two pointers is set.
    if (m_memoryShown->average)
        setShownText(*m_memoryShown->average, "Average " + SystemFormat::bytes(total));
    if (m_memoryShown->placement)
        m_memoryShown->placement->setReadings(frame.latest);
    for (std::size_t i = 0; i < m_memoryShown->rows.size(); ++i) {
        const auto& row = rows[i];
        const auto& widgets = m_memoryShown->rows[i];
        setRow(widgets, row.name, memoryFigures(row));
        // memoryTable makes every row of this table as a MemoryRowButton, which is what allows the
        // cast. The action holds an application's name, so it must be replaced along with the
        // row's text; otherwise a click would open the application that stood here before.
        if (row.app)
            static_cast<MemoryRowButton*>(widgets.row)->setAction(row.name, [this, name = row.name] {
                toggleExpanded(name);
            });
        // Only rows that were built open have group widgets, and the equal structure means that
        // this row is open now too, so row.app is set whenever this loop has a round to run.
        for (std::size_t g = 0; g < widgets.groups.size(); ++g) {
            const auto figures = groupFigures(row.app->items[g]);
            for (std::size_t f = 0; f < figures.size(); ++f)
                setShownText(*widgets.groups[g][f], figures[f]);
        }
    }
    return true;
}

// Shared by the memory and the CPU table. Null pointers mark what a table does not have: CPU rows
// have no button, and the processes column is missing from a past period. The text shows the
// display name, while the colour is asked for by the raw name.
void SystemWorkspace::setRow(
    const RowWidgets& widgets, const std::string& name, const std::array<std::string, 4>& figures)
{
    const auto shown = QString::fromStdString(displayName(name));
    if (widgets.row && widgets.row->accessibleName() != shown)
        widgets.row->setAccessibleName(shown);
    // The swatch gets a function rather than a colour, and the function must hold the new name, or
    // the row would keep the colour of the application it showed before.
    SystemPageBlocks::setSwatchColor(*widgets.swatch, [this, name] { return appColor(name); });
    // The memory and CPU rows' names are made by nameLabel.
    if (auto* nameText = static_cast<ElidedLabel*>(widgets.name); nameText->fullText() != shown)
        nameText->setFullText(shown);
    for (std::size_t i = 0; i < figures.size(); ++i)
        if (widgets.figures[i])
            setShownText(*widgets.figures[i], figures[i]);
}

// Builds the whole section and records in m_memoryShown the widgets that updateMemorySection will
// refill. With no rows m_memoryShown stays empty, so each update asks for a rebuild until there is
// something to show.
QWidget* SystemWorkspace::memorySection(const Frame& frame, PeriodSummaries& summaries)
{
    const auto period = memoryPeriod();
    const bool live = period == SystemPeriod::now;
    const auto rows = live ? MemoryRows::memoryRows(frame.snapshot) : MemoryRows::memoryRows(summaries.of(period));
    m_memoryShown.reset();
    // Set before any widget is made, because memoryTable adds its rows to it. The structure comes
    // from the same rows as the widgets; the pointers left null are filled in below, where their
    // widgets exist.
    if (!rows.empty())
        m_memoryShown = MemoryShown { .period = period,
            .structure = memoryStructure(frame, rows, live),
            .bar = nullptr,
            .average = nullptr,
            .placement = nullptr,
            .rows = {} };
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (rows.empty()) {
        layout->addWidget(placeholder(live ? "Reading apps\u2026" : "No history for this period yet.", content));
    } else {
        double total = 0;
        auto* bar = new MemoryStackBar(
            stackBlocks(rows, total), frame.physical, [this](const std::string& name) { return appColor(name); },
            [this](const std::string& name) { return displayName(name); }, content);
        layout->addWidget(bar);
        m_memoryShown->bar = bar;
        // The line comes and goes only through a rebuild: "measuring" is part of the live
        // structure, so an update notices when measuring starts or ends.
        if (live && MemoryInsights::isMeasuringMemory(frame.snapshot)) {
            auto* measuring = new QHBoxLayout;
            measuring->setSpacing(4);
            auto* symbol = DashboardParts::symbolLabel("hourglass", 10, orange, content);
            symbol->setObjectName(QStringLiteral("measuringSymbol"));
            measuring->addWidget(symbol);
            auto* words = label("Measuring compressed memory\u2026", content, TextStyle::caption);
            TextStyles::applyColor(*words, [] { return textColor(SystemColor::orange); });
            measuring->addWidget(words);
            measuring->addStretch(1);
            layout->addLayout(measuring);
        } else if (!live) {
            m_memoryShown->average
                = label("Average " + SystemFormat::bytes(total), content, TextStyle::caption, Tone::secondary);
            layout->addWidget(m_memoryShown->average);
        }
        if (live) {
            layout->addSpacing(4);
            m_memoryShown->placement = new MemoryPlacementBar(frame.latest, content);
            layout->addWidget(m_memoryShown->placement);
            // The mark goes with the explanation chosen at the end: a snapshot that is not from
            // the helper gets both the "Estimates" mark and the text about resident memory.
            // Without a snapshot there is no mark.
            if (frame.snapshot && !frame.snapshot->fromHelper) {
                auto* legend = new QHBoxLayout;
                legend->setSpacing(10);
                auto* symbol = DashboardParts::symbolLabel(
                    "puzzlepiece.extension", 11, [] { return TextStyles::color(Tone::secondary); }, content);
                symbol->setObjectName(QStringLiteral("estimatesSymbol"));
                legend->addWidget(symbol);
                legend->addWidget(label("Estimates", content, TextStyle::caption, Tone::secondary));
                legend->addStretch(1);
                layout->addLayout(legend);
            }
        }
        layout->addWidget(memoryTable(frame, rows, live));
    }
    auto* picker = SystemPageBlocks::periodPicker(
        period, [this](SystemPeriod chosen) { setMemoryPeriod(chosen); }, nullptr);
    return new InsightSection(utf8("Memory: who\u2019s holding it"), std::nullopt,
        memoryInfo(frame.snapshot && frame.snapshot->fromHelper), content, picker);
}

// Returns the raw name of the focused row. The result is empty when the focus is outside the
// memory section, and also when it is on something in the section without the property, such as a
// control of the period picker.
QString SystemWorkspace::focusedMemoryRow() const
{
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || !m_parts.memory || !m_parts.memory->isAncestorOf(focused))
        return {};
    return focused->property(MemoryRowButton::kRowName).toString();
}

void SystemWorkspace::focusMemoryRow(const QString& name)
{
    if (name.isEmpty() || !m_parts.memory)
        return;
    // MemoryRowButton has no Q_OBJECT of its own, so the search asks for its base class and tells
    // the rows apart by their property. Other buttons give an empty text, which cannot equal the
    // name checked above. If the application has left the table, the focus stays where it is.
    for (auto* row : m_parts.memory->findChildren<QAbstractButton*>())
        if (row->property(MemoryRowButton::kRowName).toString() == name) {
            row->setFocus(Qt::OtherFocusReason);
            return;
        }
}

QWidget* SystemWorkspace::memoryTable(const Frame&, const std::vector<MemoryRow>& rows, bool live)
{
    auto* table = new QWidget;
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The same call as in memoryStructure, with the same arguments, so the recorded width is the
    // one used here. Header, rows and group lines all take it, which keeps their right-aligned
    // figures in line.
    const int noteWidth = noteColumnWidth(rows, m_builtWide);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 6, 0, 6);
    header->addWidget(label("App", table, TextStyle::caption, Tone::secondary));
    header->addStretch(1);
    header->addWidget(
        cell(live ? "Memory" : "Average", 80, Qt::AlignRight, table, TextStyle::caption, Tone::secondary));
    header->addWidget(cell("CPU", 55, Qt::AlignRight, table, TextStyle::caption, Tone::secondary));
    if (live)
        header->addWidget(cell("Processes", 72, Qt::AlignRight, table, TextStyle::caption, Tone::secondary));
    header->addWidget(cell("", noteWidth, Qt::AlignLeft, table));
    column->addLayout(header);
    column->addWidget(SystemPageBlocks::divider(table));

    for (std::size_t i = 0; i < std::min(rows.size(), MemoryRows::kTableRows); ++i) {
        const auto& row = rows[i];
        // A name can stay in m_expanded while its row has nothing to open; such a row counts as
        // closed.
        const bool open = row.app && m_expanded.contains(row.name);
        // The name is copied into the action because the rows belong to the caller and are gone by
        // the time of a click. The third argument has three cases: true for open, false for
        // closed, and no value for a row that cannot open, which then reports no expanded state at
        // all.
        auto* button = new MemoryRowButton(row.name,
            row.app ? std::function<void()>([this, name = row.name] { toggleExpanded(name); })
                    : std::function<void()>(),
            row.app ? std::optional(open) : std::nullopt, table);
        button->setAccessibleName(QString::fromStdString(displayName(row.name)));
        auto* line = new QHBoxLayout(button);
        line->setContentsMargins(0, 7, 0, 7);
        line->addWidget(new RowChevron(row.app.has_value(), open, button));
        auto* swatch = SystemPageBlocks::swatch([this, name = row.name] { return appColor(name); }, button);
        line->addWidget(swatch);
        auto* name = nameLabel(displayName(row.name), button);
        line->addWidget(name);
        line->addStretch(1);
        auto* memory = cell(SystemFormat::bytes(row.memory), 80, Qt::AlignRight, button, TextStyle::body, Tone::primary,
            QFont::DemiBold);
        line->addWidget(memory);
        auto* cpu = cell(SystemFormat::percent(row.cpu), 55, Qt::AlignRight, button);
        line->addWidget(cpu);
        // Stays null in a past period, which has no such column; setRow skips null labels, so the
        // note still sits in the fourth place in both cases.
        QLabel* processes = nullptr;
        if (live) {
            processes
                = cell(row.processes ? std::to_string(*row.processes) : std::string(), 72, Qt::AlignRight, button);
            line->addWidget(processes);
        }
        const auto note = MemoryRows::note(row);
        auto* noteLabel = nameLabel(note.text, button, TextStyle::caption, Tone::secondary);
        noteLabel->setFixedWidth(noteWidth);
        if (note.orange)
            TextStyles::applyColor(*noteLabel, [] { return textColor(SystemColor::orange); });
        line->addWidget(noteLabel);
        RowWidgets* shown = nullptr;
        // The pointer leads into the list of rows and holds only until the next row is added. It
        // is used just for the groups of this same row, before the loop goes on.
        if (m_memoryShown)
            shown = &m_memoryShown->rows.emplace_back(
                RowWidgets { button, swatch, name, { memory, cpu, processes, noteLabel }, {} });
        column->addWidget(button);
        if (open)
            for (std::size_t g = 0; g < std::min(row.app->items.size(), MemoryRows::kOpenedGroups); ++g) {
                const auto& group = row.app->items[g];
                auto* groupLine = new QHBoxLayout;
                groupLine->setContentsMargins(34, 4, 0, 4);
                groupLine->setSpacing(8);
                groupLine->addWidget(
                    nameLabel(Utf8Text::visibleControls(group.label), table, TextStyle::callout, Tone::secondary));
                for (const auto& tag : MemoryRows::groupTags(group)) {
                    const QColor outline = tag.orange ? orange() : TextStyles::color(Tone::secondary, 0.4);
                    groupLine->addWidget(SystemPageBlocks::tag(tag.text,
                        tag.orange ? textColor(SystemColor::orange) : TextStyles::color(Tone::secondary), outline,
                        table));
                }
                groupLine->addStretch(1);
                const auto figures = groupFigures(group);
                const std::array<QLabel*, 3> cells { cell(figures[0], 80, Qt::AlignRight, table, TextStyle::callout,
                                                         Tone::secondary),
                    cell(figures[1], 55, Qt::AlignRight, table, TextStyle::callout, Tone::secondary),
                    cell(figures[2], 72, Qt::AlignRight, table, TextStyle::callout, Tone::secondary) };
                for (auto* figure : cells)
                    groupLine->addWidget(figure);
                // Only the figure cells are remembered. The label and the tags of a group are
                // never rewritten in place, since groupShape makes any change in them a reason to
                // rebuild.
                if (shown)
                    shown->groups.push_back(cells);
                groupLine->addWidget(cell("", noteWidth, Qt::AlignLeft, table));
                column->addLayout(groupLine);
            }
        column->addWidget(SystemPageBlocks::divider(table));
    }
    return table;
}

// Everything that cpuSection and updateCPUSection both need, worked out once by cpuContent, so
// that building and updating start from the same data.
struct SystemWorkspace::CPUContent {
    std::vector<CPURow> rows;
    ChartContent chart; // the bands under their shown names, without a read-out
    // The raw names are kept beside the chart because its series carry display names, while
    // colours are looked up by the raw name.
    std::vector<std::string> bandApps; // the apps the bands stand for, in band order
    // Null when there are no steps to draw; both callers test this to tell a chart from a
    // placeholder.
    std::shared_ptr<const CPUSteps> steps; // the read-outs' (a week holds a thousand)
    // What decides the widgets: the legend's names and colours, the table's names.
    std::vector<std::string> structure;
};

SystemWorkspace::CPUContent SystemWorkspace::cpuContent(
    const Frame& frame, PeriodSummaries& summaries, SystemPeriod period)
{
    const bool live = period == SystemPeriod::now;
    const auto& processes = m_services.monitor.processes();
    CPUContent made;
    made.rows = live ? CPURows::live(frame.snapshot, processes.live()) : CPURows::fromSummaries(summaries.of(period));
    // The named applications are chosen from the table's rows and then passed to the steps, so the
    // chart and the table draw on the same list of applications.
    const auto named = CPURows::namedApps(made.rows);
    // The period's start is an optional that is read without a test. That holds as long as each
    // period other than the live one has a start; a new period without one would need its own case
    // here.
    auto steps = live ? CPURows::liveSteps(processes.live(), named)
                      : m_cpuSteps.steps(processes.archive(), *SystemPeriods::start(period, m_now, m_calendar), named);
    // With no steps the chart stays empty, the steps stay null and the structure has only its row
    // count. The table's rows are kept, so they can still be listed under the placeholder.
    if (!steps.times.empty()) {
        made.chart = CPUStackContent::content(
            steps, [this](const std::string& name) { return appColor(name); },
            live ? ProcessMonitor::kReadInterval : ProcessUsageArchive::bucketSeconds);
        CPUStackContent::markTime(made.chart, live, m_calendar, m_hourCycle);
        // The order matters: the raw name is saved before the display name replaces it. The band
        // for the remaining applications is not an application, so its name is shown as it is.
        for (auto& band : made.chart.series) {
            made.bandApps.push_back(band.name);
            band.name = band.name == CPURows::kOther ? band.name : displayName(band.name);
        }
        // Only counts enter the structure, for example "5 bands" and "8 rows". Names and colours
        // may change freely between updates, because updateCPUSection writes them again into the
        // same number of widgets.
        made.structure.push_back(std::to_string(made.chart.series.size()) + " bands");
        made.steps = std::make_shared<const CPUSteps>(std::move(steps));
    }
    made.structure.push_back(std::to_string(std::ranges::distance(tableRows(made.rows))) + " rows");
    return made;
}

void SystemWorkspace::setCPUSteps(ChartContent& chart, std::shared_ptr<const CPUSteps> steps, bool live)
{
    // The marks get a copy of the pointer and must come first, as the read-out then takes the
    // pointer over and leaves this one empty. Both change the chart's content, so callers run this
    // before they hand the content to setBands.
    CPUStackContent::setMarks(chart, steps, live, m_calendar, m_hourCycle);
    CPUStackContent::setReadout(chart, std::move(steps), live, m_calendar, m_hourCycle);
}

// The CPU section's counterpart to updateMemorySection, with the same meaning of its result: false
// leaves the widgets alone and asks for cpuSection.
bool SystemWorkspace::updateCPUSection(const Frame& frame, PeriodSummaries& summaries)
{
    const auto period = cpuPeriod();
    if (!m_cpuShown || m_cpuShown->period != period || !m_cpuChart)
        return false;
    auto made = cpuContent(frame, summaries, period);
    if (!made.steps || made.structure != m_cpuShown->structure)
        return false;
    setCPUSteps(made.chart, made.steps, period == SystemPeriod::now);
    // The legend is filled before setBands takes the chart's content away, since the shown names
    // are read from that content. Equal structures mean as many bands as legend entries, and as
    // many table rows as stored rows further down.
    for (std::size_t band = 0; band < m_cpuShown->legend.size(); ++band) {
        const auto& widgets = m_cpuShown->legend[band];
        SystemPageBlocks::setSwatchColor(*widgets.swatch, bandColor(made.bandApps[band]));
        setShownText(*widgets.name, made.chart.series[band].name);
    }
    m_cpuChart->setBands(std::move(made.chart));
    std::size_t i = 0;
    for (const auto& row : tableRows(made.rows))
        setRow(m_cpuShown->rows[i++], row.name, cpuFigures(row));
    return true;
}

QWidget* SystemWorkspace::cpuSection(const Frame& frame, PeriodSummaries& summaries)
{
    const auto period = cpuPeriod();
    const bool live = period == SystemPeriod::now;
    auto made = cpuContent(frame, summaries, period);
    m_cpuShown.reset();
    // Without steps nothing is recorded, even if table rows are built below, so the next update
    // fails its first test and the section is built again.
    if (made.steps)
        m_cpuShown = CPUShown { .period = period, .structure = made.structure, .legend = {}, .rows = {} };

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_cpuChart = nullptr;
    if (!made.steps) {
        layout->addWidget(placeholder(live ? CPUStackContent::kCollecting : CPUStackContent::kNoHistory, content));
    } else {
        auto* chartColumn = new QVBoxLayout;
        chartColumn->setSpacing(6);
        auto* chart = new CPUStackChart(content);
        chart->setCalendar(m_calendar);
        chart->setHourCycle(m_hourCycle);
        chart->setFixedHeight(210);
        setCPUSteps(made.chart, made.steps, live);
        // Pairs of shown name and raw name, copied now because setBands moves the series away
        // before the legend is made.
        auto legendNames = std::vector<std::pair<std::string, std::string>>();
        for (std::size_t band = 0; band < made.chart.series.size(); ++band)
            legendNames.emplace_back(made.chart.series[band].name, made.bandApps[band]);
        chart->setBands(std::move(made.chart));
        m_cpuChart = chart;
        chartColumn->addWidget(chart);
        // Eight bands' names wrap onto more lines where a narrow page has no room for them in one.
        auto* legend = new MenuFlowLayout(nullptr, 12);
        for (const auto& [name, app] : legendNames) {
            // The legend borrows RowWidgets for its swatch and name only. The name is a plain
            // label here, so updates must use setShownText for it and not setRow, which casts the
            // name to an ElidedLabel.
            RowWidgets entry { .row = nullptr,
                .swatch = SystemPageBlocks::swatch(bandColor(app), content),
                .name = label(name, content, TextStyle::caption2, Tone::secondary),
                .figures = {},
                .groups = {} };
            legend->addWidget(SystemPageBlocks::legendEntry(entry.swatch, entry.name, 6, content));
            if (m_cpuShown)
                m_cpuShown->legend.push_back(entry);
        }
        chartColumn->addLayout(legend);
        // The line starts as a single space and returns to it when the chart has no read-out, so
        // the label never has an empty text.
        auto* readout = label(" ", content, TextStyle::caption);
        // The chart's own read-out names the step drawn under the pointer, not the one nearest its x.
        connect(chart, &ChartView::readoutChanged, readout, [chart, readout] {
            // The signal only says that something changed; the text is fetched from the chart
            // itself. With the label as the connection's context, Qt drops the connection when
            // either of the two widgets is destroyed.
            const auto current = chart->currentReadout();
            readout->setText(QString::fromStdString(current ? current->title : std::string(" ")));
        });
        chartColumn->addWidget(readout);
        layout->addLayout(chartColumn);
    }

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 6, 0, 6);
    header->addWidget(label("App", content, TextStyle::caption, Tone::secondary));
    header->addStretch(1);
    header->addWidget(cell("Average", 70, Qt::AlignRight, content, TextStyle::caption, Tone::secondary));
    header->addWidget(
        cell(live ? "Busiest" : "Busiest 10 min", 100, Qt::AlignRight, content, TextStyle::caption, Tone::secondary));
    header->addSpacing(14);
    // One width for the heading and the cells under it. The 14 points of space before this column
    // are likewise added both here and in each row, and have to change together.
    const int topWidth = m_builtWide ? kTopWidth : kNarrowTopWidth;
    header->addWidget(cell("Biggest process", topWidth, Qt::AlignLeft, content, TextStyle::caption, Tone::secondary));
    layout->addLayout(header);
    layout->addWidget(SystemPageBlocks::divider(content));
    for (const auto& row : tableRows(made.rows)) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(8);
        const auto figures = cpuFigures(row);
        // CPU rows do not open, so there is no button, and the fourth figure is left null because
        // only three are given. setRow skips both.
        RowWidgets widgets { .row = nullptr,
            .swatch = SystemPageBlocks::swatch([this, name = row.name] { return appColor(name); }, content),
            .name = nameLabel(displayName(row.name), content),
            .figures = { cell(figures[0], 70, Qt::AlignRight, content, TextStyle::body, Tone::primary, QFont::DemiBold),
                cell(figures[1], 100, Qt::AlignRight, content),
                cell(figures[2], topWidth, Qt::AlignLeft, content, TextStyle::body, Tone::secondary) },
            .groups = {} };
        line->addWidget(widgets.swatch);
        line->addWidget(widgets.name);
        line->addStretch(1);
        line->addWidget(widgets.figures[0]);
        line->addWidget(widgets.figures[1]);
        line->addSpacing(14);
        // The longest explanations take two lines of the column rather than lose their end; a
        // process name too long for it is cut, its share kept on its line.
        widgets.figures[2]->setWordWrap(true);
        // Word wrap is turned on first because setShownText goes by that setting to choose
        // setWrappedText for later values. The label's own text is passed through here once, so
        // the first value is handled like those that follow.
        SystemPageBlocks::setWrappedText(*widgets.figures[2], widgets.figures[2]->text());
        line->addWidget(widgets.figures[2]);
        if (m_cpuShown)
            m_cpuShown->rows.push_back(widgets);
        layout->addLayout(line);
        layout->addWidget(SystemPageBlocks::divider(content));
    }
    auto* picker = SystemPageBlocks::periodPicker(
        period, [this](SystemPeriod chosen) { setCPUPeriod(chosen); }, nullptr);
    return new InsightSection(utf8("CPU: who\u2019s busy"), std::nullopt, cpuInfo(m_processors), content, picker);
}

} // namespace tallyvane
