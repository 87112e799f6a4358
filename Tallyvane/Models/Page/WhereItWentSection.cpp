#include "Tallyvane/Models/Page/WhereItWentSection.h"

#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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

std::string folderText(LocalUsageTool tool, const LocalUsageStore& local)
{
    const auto found = local.folders().find(tool);
    return found != local.folders().end() ? found->second : std::string(defaultFolder(tool));
}

std::string storedTab(const DefaultsStore& defaults)
{
    return defaults.text(WhereItWent::kTabKey).value_or("projects");
}

QWidget* accessory(DefaultsStore& defaults)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* tab = new SegmentedPicker(QStringLiteral("Breakdown"),
        { { "projects", "Projects" }, { "models", "Models" }, { "sessions", "Sessions" } }, row);
    tab->setCurrent(storedTab(defaults));
    QObject::connect(tab, &SegmentedPicker::picked, row,
        [&defaults](const std::string& value) { defaults.set(WhereItWent::kTabKey, { value }); });
    auto* period = new SegmentedPicker(QStringLiteral("Period"), { { "7", "7 days" }, { "30", "30 days" } }, row);
    period->setCurrent(std::to_string(WhereItWent::periodDays(defaults.number(WhereItWent::kDaysKey))));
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
    const auto message = inputs.local.messages().find(inputs.tool);
    if (message != inputs.local.messages().end()) {
        auto* warning = whereLabel(message->second, TextStyle::caption, Tone::primary, texts);
        TextStyles::applyColor(*warning, systemColor(SystemColor::orange));
        column->addWidget(warning);
    }
    layout->addWidget(texts, 1);
    auto* choose
        = new QPushButton(QString::fromStdString("Choose " + std::string(defaultFolder(inputs.tool)) + "…"), prompt);
    LocalUsageStore* local = &inputs.local;
    const LocalUsageTool tool = inputs.tool;
    QObject::connect(choose, &QPushButton::clicked, choose, [local, tool, choose] {
        const QString folder = QFileDialog::getExistingDirectory(
            choose->window(), QString::fromStdString("Choose " + std::string(defaultFolder(tool))));
        if (!folder.isEmpty())
            local->grantFolder(tool, folder.toStdString());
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
    layout->addWidget(new MenuMeterBar(std::max(row.bar, 0.0), color, std::nullopt, 6, widget), 1);
    auto* tokens = whereLabel(row.tokensText, TextStyle::body, Tone::primary, widget);
    tokens->setFixedWidth(70);
    tokens->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(tokens);
    auto* share = whereLabel(row.shareText, TextStyle::body, Tone::secondary, widget);
    share->setFixedWidth(44);
    share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(share);
    return widget;
}

QWidget* table(const Inputs& inputs, const WhereItWent& content)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const std::string tab = storedTab(inputs.defaults);
    const QColor color = MeterChartStyle::providerColor(inputs.insights.kind.rawValue);
    const auto& format = inputs.context.format;
    const auto empty
        = [&] { layout->addWidget(whereLabel("No activity in this period", TextStyle::body, Tone::secondary, box)); };
    if (tab == "sessions") {
        layout->addWidget(
            whereLabel("Session · Project · Turns · Tokens · Per turn", TextStyle::caption, Tone::secondary, box));
        const auto sessions = content.sessions(WhereItWent::kTableRows);
        if (sessions.empty())
            empty();
        for (const auto& session : sessions)
            layout->addWidget(whereLabel(WhereItWent::sessionLabel(session, format) + "    " + session.project + "    "
                    + format.locale.toString(qlonglong(session.turns)).toStdString() + "    "
                    + ModelTexts::compactTokenCount(session.tokens) + "    "
                    + ModelTexts::compactTokenCount(session.tokens / std::max<std::int64_t>(session.turns, 1)),
                TextStyle::caption, Tone::primary, box));
        return box;
    }
    const bool projects = tab != "models";
    layout->addWidget(whereLabel(projects ? "Project folder · Tokens · Share" : "Model · Tokens · Share",
        TextStyle::caption, Tone::secondary, box));
    const auto rows = content.shareRows(projects);
    if (rows.empty())
        empty();
    for (const auto& row : rows) {
        const bool open = projects && inputs.expanded.contains(row.name);
        std::function<void()> toggle;
        if (projects) {
            auto* expanded = &inputs.expanded;
            toggle = [expanded, name = row.name, redraw = inputs.redraw] {
                if (!expanded->erase(name))
                    expanded->insert(name);
                if (redraw)
                    redraw();
            };
        }
        layout->addWidget(shareRow(row, color, toggle, open));
        if (!open)
            continue;
        for (const auto& session : content.sessions(WhereItWent::kProjectSessions, row.name)) {
            auto* sub = whereLabel(WhereItWent::sessionLabel(session, format) + "    "
                    + WhereItWent::turnsAndModels(session, format) + "    "
                    + ModelTexts::compactTokenCount(session.tokens),
                TextStyle::caption, Tone::secondary, box);
            sub->setContentsMargins(26, 5, 0, 5);
            layout->addWidget(sub);
        }
    }
    return box;
}

QWidget* mixPanel(const Inputs& inputs, const WhereItWent& content)
{
    auto* panel = new QWidget;
    panel->setFixedWidth(250);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(whereLabel("Token mix · 30 days", TextStyle::caption, Tone::secondary, panel));
    const auto mix = content.mix();
    const QColor color = MeterChartStyle::providerColor(inputs.insights.kind.rawValue);
    const std::vector<QColor> colors { withOpacity(color, 0.45), withOpacity(color, 0.75), color };
    const std::vector<double> parts { mix.cached, mix.fresh, mix.output };
    auto* bar = new QWidget(panel);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto* segment = new QFrame(bar);
        segment->setFixedHeight(10);
        segment->setAutoFillBackground(true);
        QPalette palette = segment->palette();
        palette.setColor(QPalette::Window, colors[i]);
        segment->setPalette(palette);
        const int width = int(250 * parts[i]);
        segment->setFixedWidth(i == 2 ? std::max(width, 2) : width);
        barLayout->addWidget(segment);
    }
    barLayout->addStretch(1);
    layout->addWidget(bar);
    std::vector<LegendSwatch> legend;
    for (std::size_t i = 0; i < mix.legend.size(); ++i)
        legend.push_back({ colors[i], mix.legend[i] });
    for (const auto& swatch : legend)
        layout->addWidget(legendRow({ swatch }, panel));
    if (const auto note = content.weekNote(inputs.insights.past)) {
        auto* text = whereLabel(*note, TextStyle::callout, Tone::primary, panel);
        text->setWordWrap(true);
        layout->addWidget(text);
    }
    std::string folder = folderText(inputs.tool, inputs.local);
    const std::string home = inputs.local.home().string();
    for (auto at = home.empty() ? std::string::npos : folder.find(home); at != std::string::npos;
         at = folder.find(home, at + 1))
        folder.replace(at, home.size(), "~");
    layout->addWidget(whereLabel("Reading " + folder, TextStyle::caption2, Tone::secondary, panel));
    return panel;
}

QWidget* dataView(const Inputs& inputs, const LocalUsageHourIndex& ledger)
{
    const WhereItWent content { inputs.tool, ledger, inputs.insights.now,
        WhereItWent::periodDays(inputs.defaults.number(WhereItWent::kDaysKey)) };
    auto* view = new QWidget;
    const bool wide = inputs.context.width >= 460 + 20 + 250 + 80;
    auto* layout = new QBoxLayout(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(wide ? 20 : 16);
    auto* rows = table(inputs, content);
    rows->setMinimumWidth(wide ? 460 : 0);
    layout->addWidget(rows, 1, Qt::AlignTop);
    layout->addWidget(mixPanel(inputs, content), 0, Qt::AlignTop);
    return view;
}

} // namespace

QWidget* build(const Inputs& inputs)
{
    const bool granted = inputs.local.hasFolder(inputs.tool);
    QWidget* content = nullptr;
    if (!granted) {
        content = grantPrompt(inputs);
    } else if (const auto index = inputs.local.hourIndex(inputs.tool)) {
        content = dataView(inputs, *index);
    } else {
        const auto message = inputs.local.messages().find(inputs.tool);
        const std::string text = inputs.local.scanning().contains(inputs.tool) ? std::string("Reading usage log…")
            : message != inputs.local.messages().end()
            ? message->second
            : "No " + std::string(displayName(inputs.tool)) + " activity found in this folder yet.";
        auto* label = whereLabel(text, TextStyle::body, Tone::secondary, nullptr);
        label->setContentsMargins(0, 12, 0, 12);
        content = label;
    }
    return new InsightSection(QStringLiteral("Where it went"), std::nullopt,
        QString::fromStdString(WhereItWent::aboutText(inputs.tool, folderText(inputs.tool, inputs.local))), content,
        granted ? accessory(inputs.defaults) : nullptr);
}

} // namespace tallyvane::WhereItWentSection
