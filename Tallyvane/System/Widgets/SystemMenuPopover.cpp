#include "Tallyvane/System/Widgets/SystemMenuPopover.h"

#include <algorithm>
#include <array>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "MeterCore/Utf8Text.h"
#include "Platform/Linux/MachineSize.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Kit/MenuFlow.h"
#include "Tallyvane/Kit/MenuFooter.h"
#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Kit/MeterBarColour.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/SystemDropdownTexts.h"
#include "Tallyvane/System/SystemMonitor.h"
#include "Tallyvane/System/Widgets/SystemAppIcons.h"
#include "Tallyvane/System/Widgets/SystemMenuImage.h"

namespace tallyvane {

namespace {

constexpr const char* kTopListKey = "system.menu.topList";

const NamedColor& paletteColour(std::size_t index)
{
    static const std::array<const NamedColor*, 6> palette { &MeterChartStyle::orange(), &MeterChartStyle::blue(),
        &MeterChartStyle::purple(), &MeterChartStyle::teal(), &MeterChartStyle::red(), &MeterChartStyle::yellow() };
    return *palette[index % palette.size()];
}

QLabel* label(const std::string& text, TextStyle style, Tone tone, const char* name, QWidget* parent)
{
    auto* result = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*result, style, tone);
    result->setObjectName(QString::fromUtf8(name));
    return result;
}

QLabel* figureLabel(const std::string& text, const char* name, QWidget* parent)
{
    auto* result = label(text, TextStyle::body, Tone::primary, name, parent);
    result->setFont(PointFont::font(22, QFont::DemiBold));
    return result;
}

// Remainder, compressed, wired and free side by side on a 7-point capsule.
class MemoryBar : public QWidget {
public:
    MemoryBar(SystemDropdownTexts::MemoryComposition parts, QWidget* parent)
        : QWidget(parent)
        , m_parts(parts)
    {
        setFixedHeight(7);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        clipToCapsule(painter, QRectF(rect()));
        const double total = std::max(m_parts.physical, 1.0);
        const double w = width();
        double x = 0;
        const std::array<std::pair<double, QColor>, 4> segments { {
            { m_parts.remainder, MeterChartStyle::blue().resolve() },
            { m_parts.compressed, MeterChartStyle::purple().resolve() },
            { m_parts.wired, systemColor(SystemColor::gray) },
            { m_parts.free, secondaryAt(0.3f) },
        } };
        for (const auto& [value, colour] : segments) {
            const double segment = std::max(value * w / total - 1, 0.0);
            painter.fillRect(QRectF(x, 0, segment, height()), colour);
            x += segment + 1;
        }
    }

private:
    SystemDropdownTexts::MemoryComposition m_parts;
};

QWidget* tileBody(QWidget* parent)
{
    auto* body = new QWidget(parent);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return body;
}

} // namespace

SystemMenuPopover::SystemMenuPopover(Services services, StatusDropdownHooks hooks, QWidget* parent)
    : MenuDropdownPage(parent)
    , m_services(services)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("systemDropdown"));
    auto* picker = new MenuSegments(
        { { "cpu", "CPU" }, { "memory", "Memory" } }, listsByCPU() ? "cpu" : "memory",
        [this](std::string value) {
            m_services.defaults.set(kTopListKey, { std::move(value) });
            // The other list is the user's choice: it takes the rows it has.
            m_rowSlots = 0;
            refresh();
        },
        140);
    picker->setObjectName(QStringLiteral("topListPicker"));
    addBlock(new QWidget(this)); // tiles
    addBlock(new MenuSectionHeader(QStringLiteral("Top apps"), picker, this));
    addBlock(new QWidget(this)); // list
    addBlock(new QWidget(this)); // chips
    addBlock(new QWidget(this)); // footer
    m_tiles = blocks()->itemAt(0)->widget();
    m_list = blocks()->itemAt(2)->widget();
    m_chips = blocks()->itemAt(3)->widget();
    m_footer = blocks()->itemAt(4)->widget();
    if (m_services.physicalMemory <= 0)
        m_services.physicalMemory = MachineSize::machineMemory();
    // The monitor relays the process monitor's changes too.
    connect(&m_services.monitor, &SystemMonitor::changed, &m_refreshWhenShown, &RefreshWhenShown::request);
    refresh();
}

void SystemMenuPopover::hideEvent(QHideEvent* event)
{
    // The room kept for rows that went is this opening's; the next one is built for the list it finds.
    m_rowSlots = 0;
    m_refreshWhenShown.owe();
    MenuDropdownPage::hideEvent(event);
}

bool SystemMenuPopover::listsByCPU() const
{
    return m_services.defaults.text(kTopListKey).value_or("cpu") == "cpu";
}

// The system dropdown's blocks hold no button that leads here, so the old block goes at once. The
// fresh one is shown now, not on the layout's queued turn: the size measured after a refresh, and
// the re-fit it asks for, must count it.
void SystemMenuPopover::replace(QPointer<QWidget>& slot, QWidget* fresh)
{
    const int index = blocks()->indexOf(slot);
    blocks()->insertWidget(index, fresh);
    fresh->show();
    delete slot.data();
    slot = fresh;
}

void SystemMenuPopover::refresh()
{
    const int before = sizeHint().height();
    setUpdatesEnabled(false);
    replace(m_tiles, makeTiles());
    replace(m_list, makeList());
    replace(m_chips, makeChips());
    replace(m_footer, makeFooter());
    setUpdatesEnabled(true);
    if (sizeHint().height() != before && m_hooks.onResize)
        m_hooks.onResize();
}

QWidget* SystemMenuPopover::makeTiles()
{
    auto& monitor = m_services.monitor;
    auto* row = new QWidget(this);
    // Held at its content's height: the tiles stretch to each other, never into room the page has
    // to spare.
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    const auto average = SystemReadings::cpuAverage(monitor.enabled(), monitor.recentCPU(), m_services.clock.now());
    auto* cpu = tileBody(row);
    cpu->layout()->addWidget(figureLabel(SystemDropdownTexts::cpuFigure(average), "cpuFigure", cpu));
    const auto& recent = monitor.recentCPU();
    // Each reading at its time: a pause in monitoring shows as the stretch it lasted.
    std::vector<double> times;
    std::vector<double> values;
    const std::size_t skip = recent.size() > kSparklineReadings ? recent.size() - kSparklineReadings : 0;
    for (std::size_t i = skip; i < recent.size(); ++i) {
        times.push_back(unixSeconds(recent[i].time));
        values.push_back(recent[i].value);
    }
    auto* sparkline = new MenuSparkline(
        {}, [] { return MeterChartStyle::orange().resolve(); }, 100.0, cpu);
    sparkline->setReadings(std::move(times), std::move(values));
    sparkline->setFillOpacity(0.2);
    sparkline->setFixedHeight(28);
    cpu->layout()->addWidget(sparkline);
    cpu->layout()->addWidget(label(SystemDropdownTexts::cpuCaption(average, m_services.monitor.processors()),
        TextStyle::caption2, Tone::secondary, "cpuCaption", cpu));
    layout->addWidget(new MenuTile(QStringLiteral("CPU"), cpu, MenuDropdown::secondaryColor, row), 1);

    const auto level = monitor.pressureLevel();
    auto* memory = tileBody(row);
    auto* pressure = figureLabel(level ? SystemMonitor::title(*level) : "\u2014", "pressureLevel", memory);
    // The level's word in a shade of its hue that reads on the tile; the dash without one is secondary.
    TextStyles::applyColor(*pressure, [level] {
        return level ? textColor(SystemMenuImage::pressureHue(*level)) : TextStyles::color(Tone::secondary);
    });
    memory->layout()->addWidget(pressure);
    const auto parts = SystemDropdownTexts::memoryComposition(monitor.latest(), m_services.physicalMemory);
    auto* bar = new MemoryBar(parts, memory);
    auto* barHolder = new QWidget(memory);
    auto* barLayout = new QVBoxLayout(barHolder);
    barLayout->setContentsMargins(0, 10, 0, 10);
    barLayout->addWidget(bar);
    memory->layout()->addWidget(barHolder);
    memory->layout()->addWidget(label(SystemDropdownTexts::memoryCaption(monitor.latest(), parts.physical),
        TextStyle::caption2, Tone::secondary, "memoryCaption", memory));
    layout->addWidget(new MenuTile(QStringLiteral("Memory"), memory, MenuDropdown::secondaryColor, row), 1);
    return row;
}

QWidget* SystemMenuPopover::makeList()
{
    m_rows = SystemReadings::topApps(m_services.monitor.processes().latest(), listsByCPU(), kTopApps);
    auto* list = new QWidget(this);
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (m_rows.empty()) {
        layout->addWidget(label("Reading apps\u2026", TextStyle::caption, Tone::secondary, "emptyList", list));
        return list;
    }
    // The open dropdown keeps the height it was mapped with: later lists show as many lines as the
    // first one, cut to them or ending in blank room for the rows that went.
    if (m_rowSlots == 0)
        m_rowSlots = m_rows.size();
    else if (m_rows.size() > m_rowSlots)
        m_rows.resize(m_rowSlots);
    const double scale = std::max(m_rows.front().value, 1.0);
    auto lookup = [&icons = m_services.icons](const QString& name) { return icons.icon(name.toStdString()); };
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const auto& row = m_rows[i];
        auto* line = new QWidget(list);
        line->setObjectName(QStringLiteral("appRow"));
        auto* rowLayout = new QHBoxLayout(line);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        const NamedColor& colour = paletteColour(i);
        rowLayout->addWidget(new MenuAppIcon(QString::fromStdString(row.name), lookup,
            MenuAppIcon::Colour([&colour] { return colour.resolve(); }), line));
        // One line, cut with "…" before the bar: a long name never widens the dropdown.
        auto* name = ElidedLabel::inRow(
            QString::fromStdString(Utf8Text::visibleControls(m_services.icons.displayName(row.name))),
            TextStyle::callout, Tone::primary, QStringLiteral("appName"), line);
        rowLayout->addWidget(name, 1);
        rowLayout->addSpacing(6);
        auto* bar = new MenuMeterBar(std::clamp(row.value / scale, 0.0, 1.0), colour.resolve(), std::nullopt, 5, line);
        followFillColour(*bar, colour);
        bar->setFixedSize(64, 5);
        rowLayout->addWidget(bar);
        auto* value = label(row.label, TextStyle::callout, Tone::primary, "appLabel", line);
        value->setFixedWidth(52);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rowLayout->addWidget(value);
        layout->addWidget(line);
    }
    // A row's room with the spacing before it, which the layout leaves out beside a spacer.
    const int rowRoom = list->findChild<QWidget*>(QStringLiteral("appRow"))->sizeHint().height() + layout->spacing();
    for (std::size_t i = m_rows.size(); i < m_rowSlots; ++i)
        layout->addSpacing(rowRoom);
    return list;
}

QWidget* SystemMenuPopover::makeChips()
{
    auto* chips = new QWidget(this);
    auto* flow = new MenuFlowLayout(chips);
    flow->setContentsMargins(0, 0, 0, 0);
    const auto& latest = m_services.monitor.latest();
    if (const auto battery = SystemDropdownTexts::batteryChip(latest); !battery.empty())
        flow->addWidget(new MenuChip(QString::fromStdString(battery), ChipTone::plain, chips));
    if (const auto disk = SystemDropdownTexts::diskChip(latest)) {
        flow->addWidget(
            new MenuChip(QString::fromStdString(disk->text), disk->warn ? ChipTone::warn : ChipTone::plain, chips));
    } else {
        // Until the disk's first reading its chip keeps its room, blank: a dropdown opened in the
        // first seconds after a start must not grow when the reading comes.
        auto* room = new MenuChip(QStringLiteral("Disk 000 GB free"), ChipTone::plain, chips);
        room->setObjectName(QStringLiteral("diskChipRoom"));
        auto policy = room->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        room->setSizePolicy(policy);
        room->hide();
        flow->addWidget(room);
    }
    return chips;
}

QWidget* SystemMenuPopover::makeFooter()
{
    const auto& recent = m_services.monitor.recentCPU();
    return new MenuFooter({ .updated = recent.empty() ? std::nullopt : std::optional(recent.back().time),
                              .refresh = {},
                              .openTitle = QStringLiteral("System"),
                              .open = m_hooks.openWindow },
        m_services.clock);
}

} // namespace tallyvane
