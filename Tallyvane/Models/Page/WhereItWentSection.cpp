/*
 * Builds the section that breaks a tool's token ledger down by project, model or session, with the
 * token mix beside it. Reading::of collects the state of the store and the saved picks, and
 * section() works out the figures from it and returns a signature with a build function. That
 * function shows the grant prompt, the tables and mix, or a line of state text. A section kept for
 * an equal signature is not built again, so a value that is drawn has to be signed as well. Clicks
 * write to the defaults or the caller's set of open rows, or call the grant callback.
 */
#include "Tallyvane/Models/Page/WhereItWentSection.h"

#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/Page/LegendSwatch.h"
#include "Tallyvane/Models/Page/WhereItWent.h"
#include "Tallyvane/ModelsUsage/LocalUsageStore.h"

namespace tallyvane::WhereItWentSection {

namespace {

QLabel* whereLabel(const std::string& text, TextStyle style, Tone tone, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*label, style, tone);
    return label;
}

QWidget* accessory(const Inputs& inputs)
{
    // The handlers below bind to the store itself through this reference and not to the inputs,
    // which may be gone by the time of a click. The store must outlive the row.
    DefaultsStore& defaults = inputs.defaults;
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* tab = new SegmentedPicker(QStringLiteral("Breakdown"),
        { { "projects", "Projects" }, { "models", "Models" }, { "sessions", "Sessions" } }, row);
    // Set before the handler is connected, so showing the saved tab cannot write it back to the
    // defaults.
    tab->setCurrent(inputs.reading.tab);
    QObject::connect(tab, &SegmentedPicker::picked, row,
        [&defaults](const std::string& value) { defaults.set(WhereItWent::kTabKey, { value }); });
    auto* period = new SegmentedPicker(QStringLiteral("Period"), { { "7", "7 days" }, { "30", "30 days" } }, row);
    // The text must equal a segment's key, so the days have to be 7 or 30 for a segment to match.
    period->setCurrent(std::to_string(inputs.reading.days));
    // Stored as a number because Reading::of reads this key back as one; a pick other than "30" is
    // stored as 7.
    QObject::connect(period, &SegmentedPicker::picked, row,
        [&defaults](const std::string& value) { defaults.set(WhereItWent::kDaysKey, { value == "30" ? 30.0 : 7.0 }); });
    layout->addWidget(tab);
    layout->addWidget(period);
    return row;
}

QWidget* grantPrompt(const Inputs& inputs)
{
    auto* prompt = new QFrame;
    prompt->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(prompt);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    auto* texts = new QWidget(prompt);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(whereLabel("Projects, sessions and models", TextStyle::body, Tone::primary, texts));
    column->addWidget(whereLabel("Reads " + std::string(displayName(inputs.tool)) + "’s usage log · read-only",
        TextStyle::caption, Tone::secondary, texts));
    if (inputs.reading.message) {
        auto* warning = whereLabel(*inputs.reading.message, TextStyle::caption, Tone::primary, texts);
        TextStyles::applyColor(*warning, systemColor(SystemColor::orange));
        column->addWidget(warning);
    }
    layout->addWidget(texts, 1);
    auto* choose
        = new QPushButton(QString::fromStdString("Choose " + std::string(defaultFolder(inputs.tool)) + "…"), prompt);
    // The click comes long after this function has returned, so the handler holds its own copies
    // of the tool and the grant callback.
    const LocalUsageTool tool = inputs.tool;
    QObject::connect(choose, &QPushButton::clicked, choose, [grant = inputs.grant, tool, choose] {
        const QString folder = QFileDialog::getExistingDirectory(
            choose->window(), QString::fromStdString("Choose " + std::string(defaultFolder(tool))));
        // A cancelled dialog returns an empty path, which must not replace the folder. The
        // callback is tested as well, because calling an empty std::function throws.
        if (!folder.isEmpty() && grant)
            grant(folder.toStdString());
    });
    layout->addWidget(choose);
    return prompt;
}

// A share row: name, bar, tokens and share; a project row opens and closes its sessions.
QWidget* shareRow(const WhereItWent::ShareRow& row, QColor color, const std::function<void()>& toggle, bool open)
{
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 7, 0, 7);
    layout->setSpacing(8);
    // An empty toggle means the row cannot open, as for models, and then no chevron is made.
    if (toggle) {
        auto* chevron = new QPushButton(open ? QStringLiteral("⌄") : QStringLiteral("›"), widget);
        chevron->setFlat(true);
        chevron->setFixedWidth(18);
        QObject::connect(chevron, &QPushButton::clicked, widget, toggle);
        layout->addWidget(chevron);
    }
    auto* name = whereLabel(row.name, TextStyle::body, Tone::primary, widget);
    name->setMinimumWidth(120);
    name->setMaximumWidth(230);
    layout->addWidget(name);
    // The bar is the only stretching item, so it takes the width the texts leave; a negative share
    // is drawn as 0.
    layout->addWidget(new MenuMeterBar(std::max(row.bar, 0.0), color, std::nullopt, 6, widget), 1);
    auto* tokens = whereLabel(row.tokensText, TextStyle::body, Tone::primary, widget);
    // Each row has a layout of its own, so the fixed widths here and for the share are what line
    // the figures up from row to row.
    tokens->setFixedWidth(70);
    tokens->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(tokens);
    auto* share = whereLabel(row.shareText, TextStyle::body, Tone::secondary, widget);
    share->setFixedWidth(44);
    share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(share);
    return widget;
}

// What the ledger's part of the section shows, worked out once per redraw: the section is built
// from it, and kept while it is unchanged.
struct WhereFigures {
    // Selects which list is filled: sessionLines when true, rows and openSessions when false. The
    // projects flag keeps its default on the sessions tab.
    bool sessionsTab = false;
    bool projects = true;
    std::vector<std::string> sessionLines; // the sessions tab
    std::vector<WhereItWent::ShareRow> rows; // the projects or models tab
    // The sessions listed under each row; none for a closed one.
    std::vector<std::optional<std::vector<std::string>>> openSessions;
    WhereItWent::Mix mix;
    std::optional<std::string> weekNote;
    std::string folder; // with the home as "~"

    static WhereFigures of(const Inputs& inputs, const LocalUsageHourIndex& ledger);
    // Has to cover the fields that table() and mixPanel() draw; a field added there but not signed
    // would leave an old widget on the page when only that field changes.
    void sign(SectionSignature& signature) const;
};

WhereFigures WhereFigures::of(const Inputs& inputs, const LocalUsageHourIndex& ledger)
{
    const WhereItWent content { inputs.tool, ledger, inputs.insights.now, inputs.reading.days };
    const auto& format = inputs.context.format;
    WhereFigures figures;
    figures.sessionsTab = inputs.reading.tab == "sessions";
    if (figures.sessionsTab) {
        // The last column is tokens per turn in whole tokens: 9,000 tokens over 4 turns give
        // 2,250. The divisor is at least 1, so a session with no turns shows its full count and
        // does not divide by zero.
        for (const auto& session : content.sessions(WhereItWent::kTableRows))
            figures.sessionLines.push_back(WhereItWent::sessionLabel(session, format) + "    " + session.project
                + "    " + format.locale.toString(qlonglong(session.turns)).toStdString() + "    "
                + ModelTexts::compactTokenCount(session.tokens) + "    "
                + ModelTexts::compactTokenCount(session.tokens / std::max<std::int64_t>(session.turns, 1)));
    } else {
        // A tab text that is neither "sessions" nor "models" falls back to projects, so an unknown
        // saved value still gives a table.
        figures.projects = inputs.reading.tab != "models";
        figures.rows = content.shareRows(figures.projects);
        for (const auto& row : figures.rows) {
            // Added before the test below can skip the row, so openSessions has one entry for each
            // row and both lists can be read with the same index.
            auto& lines = figures.openSessions.emplace_back();
            if (!figures.projects || !inputs.expanded.contains(row.name))
                continue;
            // An open row without sessions holds an empty list, which is distinct from the missing
            // list of a closed row and keeps its chevron open.
            lines.emplace();
            for (const auto& session : content.sessions(WhereItWent::kProjectSessions, row.name))
                lines->push_back(WhereItWent::sessionLabel(session, format) + "    "
                    + WhereItWent::turnsAndModels(session, format) + "    "
                    + ModelTexts::compactTokenCount(session.tokens));
        }
    }
    figures.mix = content.mix();
    figures.weekNote = content.weekNote(inputs.insights.past);
    figures.folder = inputs.reading.folder;
    const std::string& home = inputs.reading.home;
    // An empty home must skip the loop: an empty text is found at every position, so each pass
    // would insert another "~" and the search would never end. After a replacement the search goes
    // on behind the "~".
    for (auto at = home.empty() ? std::string::npos : figures.folder.find(home); at != std::string::npos;
         at = figures.folder.find(home, at + 1))
        figures.folder.replace(at, home.size(), "~");
    return figures;
}

void WhereFigures::sign(SectionSignature& signature) const
{
    // A count goes ahead of each list, so a line that moves from the end of one list to the start
    // of the next changes the signature.
    signature.add(sessionsTab).add(projects).add(sessionLines.size());
    for (const auto& line : sessionLines)
        signature.add(line);
    signature.add(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        signature.add(rows[i].name).add(rows[i].bar).add(rows[i].tokensText).add(rows[i].shareText);
        const auto& open = openSessions[i];
        // The flag tells a closed row from an open one with no sessions, as both have a count of
        // 0.
        signature.add(open.has_value()).add(open ? open->size() : 0);
        for (const auto& line : open.value_or(std::vector<std::string> {}))
            signature.add(line);
    }
    signature.add(mix.cached).add(mix.fresh).add(mix.output).add(mix.legend.size());
    for (const auto& text : mix.legend)
        signature.add(text);
    // As with the open rows, the flag separates a missing note from an empty one.
    signature.add(weekNote.has_value()).add(weekNote.value_or("")).add(folder);
}

QWidget* table(const Inputs& inputs, const WhereFigures& figures)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QColor color = MeterChartStyle::providerColor(inputs.insights.kind.rawValue);
    const auto empty
        = [&] { layout->addWidget(whereLabel("No activity in this period", TextStyle::body, Tone::secondary, box)); };
    if (figures.sessionsTab) {
        layout->addWidget(
            whereLabel("Session · Project · Turns · Tokens · Per turn", TextStyle::caption, Tone::secondary, box));
        if (figures.sessionLines.empty())
            empty();
        for (const auto& line : figures.sessionLines)
            layout->addWidget(whereLabel(line, TextStyle::caption, Tone::primary, box));
        return box;
    }
    const bool projects = figures.projects;
    layout->addWidget(whereLabel(projects ? "Project folder · Tokens · Share" : "Model · Tokens · Share",
        TextStyle::caption, Tone::secondary, box));
    if (figures.rows.empty())
        empty();
    for (std::size_t i = 0; i < figures.rows.size(); ++i) {
        const auto& row = figures.rows[i];
        const auto& open = figures.openSessions[i];
        // Stays empty for models, which makes shareRow leave out the chevron.
        std::function<void()> toggle;
        if (projects) {
            // The handler outlives this call, so it keeps a pointer to the caller's set and copies
            // of the name and the callback. The set must live as long as the row.
            auto* expanded = &inputs.expanded;
            toggle = [expanded, name = row.name, redraw = inputs.redraw] {
                // erase returns the number of names removed, so 0 means the row was closed and is
                // now opened. The set changes before the redraw, because WhereFigures::of reads it
                // to decide which sessions to list.
                if (!expanded->erase(name))
                    expanded->insert(name);
                if (redraw)
                    redraw();
            };
        }
        layout->addWidget(shareRow(row, color, toggle, open.has_value()));
        if (!open)
            continue;
        for (const auto& line : *open) {
            auto* sub = whereLabel(line, TextStyle::caption, Tone::secondary, box);
            // The left margin of 26 is the chevron's width of 18 plus the row's spacing of 8,
            // which puts the sessions under the project's name.
            sub->setContentsMargins(26, 5, 0, 5);
            layout->addWidget(sub);
        }
    }
    return box;
}

QWidget* mixPanel(const Inputs& inputs, const WhereFigures& figures)
{
    auto* panel = new QWidget;
    // The same 250 scales the segments of the bar below, so the two numbers must change together.
    panel->setFixedWidth(250);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(whereLabel("Token mix · 30 days", TextStyle::caption, Tone::secondary, panel));
    const auto& mix = figures.mix;
    const QColor color = MeterChartStyle::providerColor(inputs.insights.kind.rawValue);
    // Colours, parts and legend texts share one order: cached, fresh, output. The legend loop
    // indexes this list, so the mix may carry three legend texts at most.
    const std::vector<QColor> colors { withOpacity(color, 0.45), withOpacity(color, 0.75), color };
    const std::vector<double> parts { mix.cached, mix.fresh, mix.output };
    auto* bar = new QWidget(panel);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto* segment = new QFrame(bar);
        segment->setFixedHeight(10);
        // A plain widget paints its palette's Window colour only with this switched on, so the
        // segment needs both this and the palette below.
        segment->setAutoFillBackground(true);
        QPalette palette = segment->palette();
        palette.setColor(QPalette::Window, colors[i]);
        segment->setPalette(palette);
        // The parts are fractions of the whole, not token counts: 0.5 gives 125 points and 0.333
        // gives 83.25, cut to 83.
        const int width = int(250 * parts[i]);
        // Output, the last part, keeps at least 2 points so that a tiny share can still be seen.
        segment->setFixedWidth(i == 2 ? std::max(width, 2) : width);
        barLayout->addWidget(segment);
    }
    // Takes up the points lost to rounding down, so the segments stay together at the leading
    // edge.
    barLayout->addStretch(1);
    layout->addWidget(bar);
    std::vector<LegendSwatch> legend;
    for (std::size_t i = 0; i < mix.legend.size(); ++i)
        legend.push_back({ colors[i], mix.legend[i] });
    for (const auto& swatch : legend)
        layout->addWidget(legendRow({ swatch }, panel));
    if (figures.weekNote) {
        auto* text = whereLabel(*figures.weekNote, TextStyle::callout, Tone::primary, panel);
        text->setWordWrap(true);
        layout->addWidget(text);
    }
    layout->addWidget(whereLabel("Reading " + figures.folder, TextStyle::caption2, Tone::secondary, panel));
    return panel;
}

bool wideData(const Inputs& inputs)
{
    // The table's least width, the gap, the mix panel and 80 more make 810: at 810 the two stand
    // side by side, at 809 they are stacked. The first three numbers repeat those in dataView()
    // and mixPanel().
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
    // The table has the only stretch, so side by side it takes the width beyond the panel's fixed
    // 250.
    layout->addWidget(rows, 1, Qt::AlignTop);
    layout->addWidget(mixPanel(inputs, figures), 0, Qt::AlignTop);
    return view;
}

std::string stateText(LocalUsageTool tool, const Reading& reading)
{
    // A running scan hides an earlier message; the message in turn goes before the general text
    // about no activity.
    if (reading.scanning)
        return "Reading usage log…";
    return reading.message.value_or("No " + std::string(displayName(tool)) + " activity found in this folder yet.");
}

} // namespace

Reading Reading::of(LocalUsageTool tool, const LocalUsageStore& local, const DefaultsStore& defaults)
{
    Reading reading;
    reading.granted = local.hasFolder(tool);
    reading.scanning = local.scanning().contains(tool);
    if (const auto message = local.messages().find(tool); message != local.messages().end())
        reading.message = message->second;
    const auto folder = local.folders().find(tool);
    // Without a stored folder the tool's default one is named, so the texts that mention a folder
    // have one to show.
    reading.folder = folder != local.folders().end() ? folder->second : std::string(defaultFolder(tool));
    reading.home = local.home().string();
    reading.index = local.hourIndex(tool);
    reading.tab = defaults.text(WhereItWent::kTabKey).value_or("projects");
    reading.days = WhereItWent::periodDays(defaults.number(WhereItWent::kDaysKey));
    return reading;
}

SectionColumn::Section section(const Inputs& inputs)
{
    const Reading& reading = inputs.reading;
    // Stays null without a granted folder or an index. It is shared because the build function is
    // a std::function and may be copied; the copies then use the same figures the signature was
    // made from.
    std::shared_ptr<const WhereFigures> figures;
    if (reading.granted && reading.index)
        figures = std::make_shared<const WhereFigures>(WhereFigures::of(inputs, *reading.index));
    SectionSignature signature;
    // The tab and the days are signed even without figures, because the pickers show them as soon
    // as a folder is granted.
    signature.add(int(inputs.tool)).add(reading.granted).add(reading.tab).add(reading.days).add(reading.folder);
    signature.add(inputs.insights.kind.rawValue);
    if (figures) {
        // Only the data view depends on the width, and only on which side of the limit it falls,
        // so other changes of width keep the section.
        signature.add(wideData(inputs));
        figures->sign(signature);
    } else {
        // With figures neither the scan nor the message is drawn, so they are signed only here; a
        // rescan that leaves the figures alone rebuilds nothing.
        signature.add(reading.granted ? stateText(inputs.tool, reading) : reading.message.value_or(""));
    }
    // The inputs are copied, but their reference members still point to the caller's objects,
    // which must be alive when the section is built.
    return { signature.take(), [inputs, figures] {
                QWidget* content = nullptr;
                if (!inputs.reading.granted) {
                    content = grantPrompt(inputs);
                } else if (figures) {
                    content = dataView(inputs, *figures);
                } else {
                    auto* label
                        = whereLabel(stateText(inputs.tool, inputs.reading), TextStyle::body, Tone::secondary, nullptr);
                    label->setContentsMargins(0, 12, 0, 12);
                    content = label;
                }
                // The pickers appear only once a folder is granted, as the prompt has nothing to
                // break down.
                return new InsightSection(QStringLiteral("Where it went"), std::nullopt,
                    QString::fromStdString(WhereItWent::aboutText(inputs.tool, inputs.reading.folder)), content,
                    inputs.reading.granted ? accessory(inputs) : nullptr);
            } };
}

} // namespace tallyvane::WhereItWentSection
