#include "Tallyvane/Models/Page/ModelWhereItWentSection.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "MeterCore/CountText.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/ChevronMark.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Kit/ProminentButton.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/Page/LegendSwatch.h"
#include "Tallyvane/Models/Page/ModelWhereItWent.h"
#include "Tallyvane/Models/Page/ShareBar.h"
#include "Tallyvane/ModelsUsage/LocalUsageFolderRules.h"
#include "Tallyvane/ModelsUsage/LocalUsageStore.h"
#include "Tallyvane/ModelsUsage/Widgets/LocalUsageFolderPicker.h"

namespace tallyvane::ModelWhereItWentSection {

namespace {

// The small activity indicator beside a text that says a scan is under way.
QProgressBar* busyIndicator(QWidget* parent)
{
    auto* progress = new QProgressBar(parent);
    progress->setObjectName(QStringLiteral("whereItWentScan"));
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(40, 8);
    return progress;
}

// The breakdown and period pickers side by side, 250 and 140 points wide where the header has the
// room. In the narrowest window the header cannot hold both beside the title, so both narrow by the
// same proportion, never below their titles.
class PickerPair : public QWidget {
public:
    static constexpr int kTabWidth = 250;
    static constexpr int kPeriodWidth = 140;
    static constexpr int kSpacing = 10;

    PickerPair(SegmentedPicker* tab, SegmentedPicker* period)
        : m_tab(tab)
        , m_period(period)
    {
        tab->setParent(this);
        period->setParent(this);
        tab->allowNarrowButtons();
        period->allowNarrowButtons();
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        place(kTabWidth + kSpacing + kPeriodWidth);
    }

    QSize sizeHint() const override { return { kTabWidth + kSpacing + kPeriodWidth, height() }; }
    QSize minimumSizeHint() const override { return { least(m_tab) + kSpacing + least(m_period), height() }; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width()); }

private:
    // The picker's width with each segment only as wide as its title.
    static int least(SegmentedPicker* picker) { return picker->layout()->minimumSize().width(); }

    int height() const { return std::max(m_tab->sizeHint().height(), m_period->sizeHint().height()); }

    void place(int width)
    {
        const double share = std::min(1.0, double(width - kSpacing) / (kTabWidth + kPeriodWidth));
        const int tab = std::max(least(m_tab), int(std::lround(kTabWidth * share)));
        const int period = std::max(least(m_period), width - kSpacing - tab);
        m_tab->setWidth(tab);
        m_period->setWidth(std::min(period, kPeriodWidth));
        const int rowHeight = height();
        m_tab->setGeometry(0, (rowHeight - m_tab->sizeHint().height()) / 2, tab, m_tab->sizeHint().height());
        m_period->setGeometry(tab + kSpacing, (rowHeight - m_period->sizeHint().height()) / 2, m_period->width(),
            m_period->sizeHint().height());
    }

    SegmentedPicker* m_tab;
    SegmentedPicker* m_period;
};

QWidget* accessory(const Inputs& inputs)
{
    DefaultsStore& defaults = inputs.defaults;
    auto* tab = new SegmentedPicker(QStringLiteral("Breakdown"),
        { { "projects", "Projects" }, { "models", "Models" }, { "sessions", "Sessions" } });
    tab->setCurrent(inputs.reading.tab);
    auto* period = new SegmentedPicker(QStringLiteral("Period"), { { "7", "7 days" }, { "30", "30 days" } });
    period->setCurrent(std::to_string(inputs.reading.days));
    auto* row = new PickerPair(tab, period);
    QObject::connect(tab, &SegmentedPicker::picked, row,
        [&defaults](const std::string& value) { defaults.set(ModelWhereItWent::kTabKey, { value }); });
    QObject::connect(period, &SegmentedPicker::picked, row, [&defaults](const std::string& value) {
        defaults.set(ModelWhereItWent::kDaysKey, { value == "30" ? 30.0 : 7.0 });
    });
    return row;
}

QWidget* grantPrompt(const Inputs& inputs)
{
    // Outlined only: the prompt stands on the section's own background.
    auto* prompt = new RoundedPanel({ 10, {}, [] { return TextStyles::color(Tone::tertiary); }, 1 });
    auto* layout = new QHBoxLayout(prompt);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    auto* texts = new QWidget(prompt);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(TextStyles::styledLabel(
        "Projects, sessions and models", TextStyle::body, Tone::primary, texts, QFont::DemiBold));
    column->addWidget(
        TextStyles::styledLabel("Reads " + std::string(displayName(inputs.tool)) + "’s usage log · read-only",
            TextStyle::caption, Tone::secondary, texts));
    if (inputs.reading.message) {
        auto* warning = TextStyles::styledLabel(*inputs.reading.message, TextStyle::caption, Tone::primary, texts);
        TextStyles::applyColor(*warning, [] { return textColor(SystemColor::orange); });
        column->addWidget(warning);
    }
    layout->addWidget(texts, 1);
    auto* choose = new ProminentButton(
        QString::fromStdString("Choose " + std::string(defaultFolder(inputs.tool)) + "…"), prompt);
    QObject::connect(choose, &QPushButton::clicked, choose,
        [chooseFolder = inputs.chooseFolder, tool = inputs.tool, home = inputs.reading.home, choose] {
            if (chooseFolder)
                chooseFolder([&] { return LocalUsageFolderPicker::choose(tool, home, choose->window()); });
        });
    layout->addWidget(choose);
    return prompt;
}

// What the ledger's part of the section shows, worked out once per redraw: the section is built
// from it, and kept while it is unchanged.
struct WhereFigures {
    bool sessionsTab = false;
    bool projects = true;
    // The sessions tab: per session its session, project, turns, tokens and tokens per turn.
    std::vector<std::vector<std::string>> sessionCells;
    std::vector<ModelWhereItWent::ShareRow> rows; // the projects or models tab
    // The sessions listed under each row (session, turns and models, tokens); none for a closed one.
    std::vector<std::optional<std::vector<std::vector<std::string>>>> openSessions;
    ModelWhereItWent::Mix mix;
    std::optional<std::string> weekNote;
    std::string reading; // "Reading ~/.codex/sessions"
    bool scanning = false;

    static WhereFigures of(const Inputs& inputs, const LocalUsageHourIndex& ledger);
    void sign(SectionSignature& signature) const;
};

WhereFigures WhereFigures::of(const Inputs& inputs, const LocalUsageHourIndex& ledger)
{
    ModelWhereItWent content(inputs.tool, inputs.insights, ledger);
    content.days = inputs.reading.days;
    const auto& format = inputs.context.format;
    WhereFigures figures;
    figures.sessionsTab = inputs.reading.tab == "sessions";
    if (figures.sessionsTab) {
        for (const auto& session : content.sessions(ModelWhereItWent::kTableRows))
            figures.sessionCells.push_back({ ModelWhereItWent::sessionLabel(session, format), session.project,
                format.locale.toString(qlonglong(session.turns)).toStdString(),
                ModelTexts::compactTokenCount(session.tokens),
                ModelTexts::compactTokenCount(session.tokens / std::max<std::int64_t>(session.turns, 1)) });
    } else {
        figures.projects = inputs.reading.tab != "models";
        figures.rows = content.shareRows(figures.projects);
        for (const auto& row : figures.rows) {
            auto& lines = figures.openSessions.emplace_back();
            if (!figures.projects || !inputs.expanded.contains(row.name))
                continue;
            lines.emplace();
            for (const auto& session : content.sessions(ModelWhereItWent::kProjectSessions, row.name))
                lines->push_back({ ModelWhereItWent::sessionLabel(session, format),
                    ModelWhereItWent::turnsAndModels(session, format), ModelTexts::compactTokenCount(session.tokens) });
        }
    }
    figures.mix = content.mix();
    figures.weekNote = content.largestSessionText();
    figures.reading = readingLine(inputs.reading);
    figures.scanning = inputs.reading.scanning;
    return figures;
}

void WhereFigures::sign(SectionSignature& signature) const
{
    signature.add(sessionsTab).add(projects).add(sessionCells.size());
    for (const auto& cells : sessionCells)
        for (const auto& cell : cells)
            signature.add(cell);
    signature.add(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        signature.add(rows[i].name).add(rows[i].bar).add(rows[i].tokensText).add(rows[i].shareText);
        const auto& open = openSessions[i];
        signature.add(open.has_value()).add(open ? open->size() : 0);
        for (const auto& cells : open.value_or(std::vector<std::vector<std::string>> {}))
            for (const auto& cell : cells)
                signature.add(cell);
    }
    signature.add(mix.cached).add(mix.fresh).add(mix.output).add(mix.legend.size());
    for (const auto& text : mix.legend)
        signature.add(text);
    signature.add(weekNote.has_value()).add(weekNote.value_or("")).add(reading).add(scanning);
}

// A caption over a column of the table; figures' captions stand right-aligned over them.
void header(QGridLayout* grid, int column, const std::string& text, bool figure, int span = 1)
{
    auto* label = TextStyles::styledLabel(text, TextStyle::caption, Tone::secondary, nullptr);
    grid->addWidget(label, 0, column, 1, span, (figure ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
}

QLabel* cell(QGridLayout* grid, int row, int column, const std::string& text, TextStyle style, Tone tone, bool figure)
{
    auto* label = TextStyles::styledLabel(text, style, tone, nullptr);
    grid->addWidget(label, row, column, (figure ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return label;
}

// A name from the log on one line, cut with "…" past `maximum` points; the whole name on hover.
QLabel* nameCell(QGridLayout* grid, int row, int column, const std::string& text, TextStyle style, int maximum)
{
    auto* label = new ElidedLabel(Qt::ElideRight, QString::fromStdString(text));
    TextStyles::apply(*label, style, Tone::primary);
    label->setMaximumWidth(maximum);
    grid->addWidget(label, row, column, Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// A row's height: its text's line and the padding above and below it.
void padRow(QGridLayout* grid, int row, TextStyle style, int padding)
{
    grid->setRowMinimumHeight(row, QFontMetrics(TextStyles::font(style)).height() + 2 * padding);
}

// The hairline under the header and under each row, across every column; returns the next row.
int divide(QGridLayout* grid, int row)
{
    grid->addWidget(listDivider(QStringLiteral("whereItWentDivider"), grid->parentWidget()), row, 0, 1, -1);
    return row + 1;
}

constexpr int kColumnSpacing = 8;
// The chevron's column, and the box the symbol is drawn in: its chevron a third as wide and two
// thirds as tall as the box, its stroke a twelfth: 10 points high and semibold, and turned down
// still inside the column.
constexpr int kChevronColumn = 12;
constexpr int kChevronSymbol = 15;

// A session under an open project, across the table's columns: its label from 26 points in, then
// its turns and models, and its tokens under the Tokens column with the Share column left bare.
QWidget* sessionLine(const std::vector<std::string>& cells, QWidget* table)
{
    auto* line = new QWidget(table);
    line->setObjectName(QStringLiteral("whereItWentSessionLine"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(26, 5, 0, 5);
    row->setSpacing(kColumnSpacing);
    row->addWidget(TextStyles::styledLabel(cells[0], TextStyle::caption, Tone::secondary, line));
    row->addStretch(1);
    row->addWidget(TextStyles::styledLabel(cells[1], TextStyle::caption, Tone::secondary, line));
    auto* tokens = TextStyles::styledLabel(cells[2], TextStyle::caption, Tone::secondary, line);
    tokens->setFixedWidth(70);
    tokens->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(tokens);
    // A box layout sets no spacing beside a spacer: the gap before the bare column is added here.
    row->addSpacing(kColumnSpacing + 44);
    return line;
}

// The tables are grids, so every column lines up from its caption down, whatever a row's texts.
QWidget* table(const Inputs& inputs, const WhereFigures& figures)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("whereItWentTable"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kColumnSpacing);
    // Rows carry their own padding, so a row's button covers all of it and no gap lies between.
    grid->setVerticalSpacing(0);
    const NamedColor& color = MeterChartStyle::providerColor(inputs.insights.kind.rawValue);
    const auto empty = [&](int row) {
        grid->addWidget(TextStyles::styledLabel("No activity in this period", TextStyle::body, Tone::secondary, box),
            row, 0, 1, -1);
        padRow(grid, row, TextStyle::body, 10);
    };
    padRow(grid, 0, TextStyle::caption, 6);
    if (figures.sessionsTab) {
        const char* captions[] { "Session", "Project", "Turns", "Tokens", "Per turn" };
        for (int column = 0; column < 5; ++column)
            header(grid, column, captions[column], column >= 2);
        // The free width lies between the session and its project, which keeps a column of its own.
        grid->setColumnStretch(0, 1);
        constexpr int kProjectWidth = 150;
        for (const auto& [column, width] : { std::pair(1, kProjectWidth), { 2, 60 }, { 3, 70 }, { 4, 70 } })
            grid->setColumnMinimumWidth(column, width);
        int row = divide(grid, 1);
        if (figures.sessionCells.empty())
            empty(row);
        // Rows in the body size; only the header is a caption. Per turn is a derived figure, secondary.
        constexpr int kPerTurnColumn = 4;
        for (const auto& cells : figures.sessionCells) {
            for (int column = 0; column < int(cells.size()); ++column) {
                if (column == 1)
                    nameCell(grid, row, column, cells[1], TextStyle::body, kProjectWidth);
                else
                    cell(grid, row, column, cells[std::size_t(column)], TextStyle::body,
                        column == kPerTurnColumn ? Tone::secondary : Tone::primary, column >= 2);
            }
            padRow(grid, row, TextStyle::body, 6);
            row = divide(grid, row + 1);
        }
        return box;
    }
    const bool projects = figures.projects;
    // Columns: the chevron (projects only, so a model's name starts at the leading edge), the name,
    // the bar, tokens and share.
    const int nameColumn = projects ? 1 : 0;
    if (projects)
        grid->setColumnMinimumWidth(0, kChevronColumn);
    header(grid, 0, projects ? "Project folder" : "Model", false, nameColumn + 1);
    header(grid, nameColumn + 2, "Tokens", true);
    header(grid, nameColumn + 3, "Share", true);
    grid->setColumnStretch(nameColumn + 1, 1);
    for (const auto& [column, width] : { std::pair(nameColumn, 120), { nameColumn + 2, 70 }, { nameColumn + 3, 44 } })
        grid->setColumnMinimumWidth(column, width);
    int line = divide(grid, 1);
    if (figures.rows.empty())
        empty(line);
    for (std::size_t i = 0; i < figures.rows.size(); ++i) {
        const auto& row = figures.rows[i];
        const auto& open = figures.openSessions[i];
        QPushButton* toggle = nullptr;
        if (projects) {
            // The whole padded row opens and closes the project: a plain button under its cells,
            // which let the pointer through to it. Laid out before them: a grid sets the spacing
            // between two columns from the cells it holds last, and the row's own cells have it.
            toggle = new QPushButton(box);
            toggle->setObjectName(QStringLiteral("whereItWentRow"));
            toggle->setAccessibleName(QString::fromStdString(row.name));
            // The name lets the pointer through, so the row shows the whole of a cut name.
            toggle->setToolTip(TextStyles::plainToolTip(QString::fromStdString(row.name)));
            toggle->setFlat(true);
            toggle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // the whole cell
            toggle->setCursor(Qt::PointingHandCursor);
            toggle->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
            grid->addWidget(toggle, line, 0, 1, 5);
            auto* expanded = &inputs.expanded;
            QObject::connect(toggle, &QPushButton::clicked, box, [expanded, name = row.name, redraw = inputs.redraw] {
                if (!expanded->erase(name))
                    expanded->insert(name);
                if (redraw)
                    redraw();
            });
        }
        std::vector<QWidget*> shownCells;
        if (projects) {
            auto* chevron = new ChevronMark(open.has_value(), kChevronSymbol, box);
            chevron->setObjectName(QStringLiteral("whereItWentChevron"));
            chevron->setFixedWidth(kChevronColumn);
            grid->addWidget(chevron, line, 0);
            shownCells.push_back(chevron);
        }
        shownCells.push_back(nameCell(grid, line, nameColumn, row.name, TextStyle::body, 230));
        shownCells.push_back(new ShareBar(row.bar, color, box));
        shownCells.back()->setObjectName(QStringLiteral("whereItWentShareBar"));
        grid->addWidget(shownCells.back(), line, nameColumn + 1, Qt::AlignVCenter);
        shownCells.push_back(cell(grid, line, nameColumn + 2, row.tokensText, TextStyle::body, Tone::primary, true));
        shownCells.push_back(cell(grid, line, nameColumn + 3, row.shareText, TextStyle::body, Tone::secondary, true));
        // Made before its cells, the button lies under them and is met by a screen reader with its
        // row, the rows in the order they are drawn.
        if (toggle) {
            for (auto* shown : shownCells)
                shown->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        padRow(grid, line, TextStyle::body, 7);
        line = divide(grid, line + 1);
        if (!open)
            continue;
        for (const auto& cells : *open) {
            grid->addWidget(sessionLine(cells, box), line, 0, 1, -1);
            line = divide(grid, line + 1);
        }
    }
    return box;
}

// The token mix: adjacent segments from the leading edge, the whole clipped to a capsule, each in
// the provider's colour at its opacity as the appearance of the painting has it.
class MixBar final : public QWidget {
public:
    MixBar(const NamedColor& color, std::vector<double> opacities, std::vector<double> parts, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
        , m_opacities(std::move(opacities))
        , m_parts(std::move(parts))
    {
        setObjectName(QStringLiteral("tokenMixBar"));
        setFixedHeight(10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        clipToCapsule(painter, QRectF(rect()));
        double x = 0;
        for (std::size_t i = 0; i < m_parts.size(); ++i) {
            const double share = width() * m_parts[i];
            // The last segment (output) stays visible however small its share.
            const double drawn = i + 1 == m_parts.size() ? std::max(share, 2.0) : share;
            painter.fillRect(QRectF(x, 0, drawn, height()), withOpacity(m_color.resolve(), m_opacities[i]));
            x += drawn;
        }
    }

private:
    const NamedColor& m_color;
    std::vector<double> m_opacities;
    std::vector<double> m_parts;
};

QWidget* mixPanel(const Inputs& inputs, const WhereFigures& figures)
{
    auto* panel = new QWidget;
    panel->setFixedWidth(250);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(TextStyles::styledLabel("Token mix · 30 days", TextStyle::caption, Tone::secondary, panel));
    const auto& mix = figures.mix;
    const NamedColor& color = MeterChartStyle::providerColor(inputs.insights.kind.rawValue);
    const std::vector<double> opacities { 0.45, 0.75, 1 };
    const std::vector<double> parts { mix.cached, mix.fresh, mix.output };
    layout->addWidget(new MixBar(color, opacities, parts, panel));
    auto* legend = new QWidget(panel);
    auto* entries = new QVBoxLayout(legend);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(3);
    for (std::size_t i = 0; i < mix.legend.size(); ++i)
        entries->addWidget(legendRow({ { .label = mix.legend[i], .named = &color, .opacity = opacities[i] } }, legend));
    layout->addWidget(legend);
    if (figures.weekNote) {
        auto* text = TextStyles::styledLabel(*figures.weekNote, TextStyle::callout, Tone::primary, panel);
        text->setWordWrap(true);
        text->setContentsMargins(0, 4, 0, 0);
        layout->addWidget(text);
    }
    // While a scan runs, the busy bar beside the line says so. A long folder is cut in its middle,
    // where its start and its last folder still tell it apart.
    auto* reading = new QWidget(panel);
    auto* readingRow = new QHBoxLayout(reading);
    readingRow->setContentsMargins(0, 4, 0, 0);
    readingRow->setSpacing(4);
    if (figures.scanning)
        readingRow->addWidget(busyIndicator(reading));
    auto* line = new ElidedLabel(Qt::ElideMiddle, QString::fromStdString(figures.reading), reading);
    TextStyles::apply(*line, TextStyle::caption2, Tone::secondary);
    readingRow->addWidget(line, 1);
    layout->addWidget(reading);
    return panel;
}

bool wideData(const Inputs& inputs)
{
    return inputs.context.width >= 460 + 20 + 250 + 80;
}

QWidget* dataView(const Inputs& inputs, const WhereFigures& figures)
{
    auto* view = new QWidget;
    const bool wide = wideData(inputs);
    auto* layout = new QBoxLayout(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(wide ? 20 : 16);
    auto* rows = table(inputs, figures);
    rows->setMinimumWidth(wide ? 460 : 0);
    layout->addWidget(rows, 1, Qt::AlignTop);
    layout->addWidget(mixPanel(inputs, figures), 0, Qt::AlignTop);
    return view;
}

std::string stateText(LocalUsageTool tool, const Reading& reading)
{
    if (reading.scanning)
        return "Reading usage log…";
    return reading.message.value_or("No " + std::string(displayName(tool)) + " activity found in this folder yet.");
}

} // namespace

Reading Reading::of(LocalUsageTool tool, const LocalUsageStore& local, const DefaultsStore& defaults)
{
    Reading reading;
    reading.granted = local.hasFolder(tool);
    // The cached ledger loading at launch reads as a scan: the folder is being read.
    reading.scanning = local.scanning().contains(tool) || local.loading().contains(tool);
    if (const auto message = local.messages().find(tool); message != local.messages().end())
        reading.message = message->second;
    const auto folder = local.folders().find(tool);
    reading.folder = folder != local.folders().end() ? folder->second : std::string(defaultFolder(tool));
    reading.home = local.homeDirectory().string();
    for (const auto& path : local.unreadable(tool))
        ++(path.ends_with('/') ? reading.unreadableFolders : reading.unreadableFiles);
    reading.index = local.hourIndex(tool);
    reading.tab = defaults.text(ModelWhereItWent::kTabKey).value_or("projects");
    reading.days = ModelWhereItWent::periodDays(defaults.number(ModelWhereItWent::kDaysKey));
    return reading;
}

std::string readingLine(const Reading& reading)
{
    std::string line = "Reading " + LocalUsageFolderRules::abbreviatingHome(reading.folder, reading.home);
    if (reading.unreadableFiles > 0 || reading.unreadableFolders > 0) {
        line += " · ";
        if (reading.unreadableFiles > 0)
            line += CountText::of(static_cast<std::int64_t>(reading.unreadableFiles), "file");
        if (reading.unreadableFiles > 0 && reading.unreadableFolders > 0)
            line += " and ";
        if (reading.unreadableFolders > 0)
            line += CountText::of(static_cast<std::int64_t>(reading.unreadableFolders), "folder");
        line += " could not be read";
    }
    return line;
}

SectionColumn::Section section(const Inputs& inputs)
{
    const Reading& reading = inputs.reading;
    std::shared_ptr<const WhereFigures> figures;
    if (reading.granted && reading.index)
        figures = std::make_shared<const WhereFigures>(WhereFigures::of(inputs, *reading.index));
    SectionSignature signature;
    signature.add(int(inputs.tool)).add(reading.granted).add(reading.tab).add(reading.days).add(reading.folder);
    signature.add(inputs.insights.kind.rawValue);
    if (figures) {
        signature.add(wideData(inputs));
        figures->sign(signature);
    } else {
        signature.add(reading.granted ? stateText(inputs.tool, reading) : reading.message.value_or(""));
    }
    return { signature.take(), [inputs, figures] {
                QWidget* content = nullptr;
                if (!inputs.reading.granted) {
                    content = grantPrompt(inputs);
                } else if (figures) {
                    content = dataView(inputs, *figures);
                } else {
                    // While the log is read, the text stands beside a small activity indicator.
                    content = new QWidget;
                    auto* row = new QHBoxLayout(content);
                    row->setContentsMargins(0, 12, 0, 12);
                    row->setSpacing(8);
                    if (inputs.reading.scanning)
                        row->addWidget(busyIndicator(content));
                    row->addWidget(TextStyles::styledLabel(stateText(inputs.tool, inputs.reading), TextStyle::body,
                                       Tone::secondary, content),
                        1);
                }
                return new InsightSection(QStringLiteral("Where it went"), std::nullopt,
                    QString::fromStdString(ModelWhereItWent::aboutText(inputs.tool, inputs.reading.folder)), content,
                    inputs.reading.granted ? accessory(inputs) : nullptr);
            } };
}

} // namespace tallyvane::ModelWhereItWentSection
