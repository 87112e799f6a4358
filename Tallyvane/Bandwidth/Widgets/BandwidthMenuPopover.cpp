/*
 * Builds the bandwidth dropdown and keeps it in step with the model. The constructor lays out the
 * blocks once; after that a model change leads to redraw(), which computes the new content,
 * compares it with what is shown and replaces just the blocks that differ, while tiles, chart and
 * list rows are updated in place where possible. The two pickers store their choice in the
 * defaults, and the drawing code reads it back from there. m_rows holds the current list data and
 * m_rowParts the widgets of the shown rows, index for index. The onResize hook tells the owner
 * when the page may need another height.
 */
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuPopover.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "BandwidthCore/ByteFormat.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthAppDirectory.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthRateChart.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthShareBar.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/BaselineLabels.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Kit/MenuFooter.h"
#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

namespace {

QLabel* textLabel(const std::string& text, TextStyle style, Tone tone, const char* name, QWidget* parent,
    QFont::Weight weight = QFont::Normal)
{
    auto* result = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*result, style, tone, weight);
    result->setObjectName(QString::fromUtf8(name));
    return result;
}

// Margins are zeroed because a Qt layout otherwise takes the style's own, which would indent each
// nested row a little further.
QHBoxLayout* rowLayout(QWidget* row, int spacing = 8)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A plain button whose whole row is the click target; its children only draw.
class RowButton : public QPushButton {
public:
    explicit RowButton(QWidget* parent)
        : QPushButton(parent)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    }
    // QPushButton computes its size from its own text and icon and ignores a layout put inside it.
    // Without this override a row would not get the height and width its children need.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

// The blocks are added in the order they appear, and the members redraw() touches must exist
// before it runs at the end.
BandwidthMenuPopover::BandwidthMenuPopover(Services services, StatusDropdownHooks hooks, QWidget* parent)
    : MenuDropdownPage(parent)
    , m_services(std::move(services))
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("bandwidthDropdown"));
    // The stored text is reduced to one of the two segment keys, so an unknown value still selects
    // a segment, the same one the chart will use.
    auto* rangePicker = new MenuSegments({ { "10m", "10 min" }, { "24h", "24 h" } },
        BandwidthMenu::isTenMinutes(range()) ? "10m" : "24h", [this](std::string value) {
            // Stored before the chart is updated, since updateChart() reads the range back from
            // the defaults.
            m_services.defaults.set(kRangeKey, { std::move(value) });
            updateChart();
        });
    rangePicker->setObjectName(QStringLiteral("rangePicker"));
    auto* appsPicker = new MenuSegments({ { "live", "Live" }, { "24h", "24 h" } },
        BandwidthMenu::isLiveApps(appRange()) ? "live" : "24h", [this](std::string value) {
            m_services.defaults.set(kAppsKey, { std::move(value) });
            redraw();
            // Another period can show another number of rows, so the owner is asked to fit the
            // page again.
            if (m_hooks.onResize)
                m_hooks.onResize();
        });
    appsPicker->setObjectName(QStringLiteral("appsPicker"));
    m_chart = new BandwidthRateChart(m_services.calendar, m_services.cycle, this);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    TextStyles::applyColor(*divider, [] { return secondaryAt(0.25f); });

    // An empty widget that holds the block's place until redraw() puts the real row there; the
    // list, speed test and footer begin the same way.
    m_status = new QWidget(this);
    addBlock(m_status);
    m_tiles = makeTiles();
    addBlock(m_tiles);
    addBlock(new MenuSectionHeader(QStringLiteral("Traffic"), rangePicker, this));
    addBlock(m_chart);
    addBlock(new MenuSectionHeader(QStringLiteral("Apps"), appsPicker, this));
    m_list = new QWidget(this);
    addBlock(m_list);
    addBlock(divider);
    for (auto* slot : { &m_speedTest, &m_footer }) {
        *slot = new QWidget(this);
        addBlock(*slot);
    }
    // A hidden page does no drawing work for a change; it only records that a refresh is owed for
    // the next time it is shown.
    connect(&m_services.bandwidth, &BandwidthModel::changed, this, [this] {
        if (isVisible())
            m_refreshSoon.request();
        else
            m_refreshWhenShown.owe();
    });
    // Calls redraw() and not refresh(), so the onResize hook is not invoked while the page is
    // still being constructed.
    redraw();
}

// Nothing stored means ten minutes, whereas a stored text other than "10m" counts as 24 hours in
// isTenMinutes().
std::string BandwidthMenuPopover::range() const
{
    return m_services.defaults.text(kRangeKey).value_or("10m");
}

std::string BandwidthMenuPopover::appRange() const
{
    return m_services.defaults.text(kAppsKey).value_or("live");
}

std::string BandwidthMenuPopover::rateText(double bytesPerSecond) const
{
    return m_services.bandwidth.rateText(bytesPerSecond);
}

// The watch on live rates is held in m_liveRates from showing to hiding, so it lasts no longer
// than the page is on screen.
void BandwidthMenuPopover::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_liveRates = m_services.bandwidth.model().watchLiveRates();
}

void BandwidthMenuPopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_liveRates.reset();
    // The next opening starts with the short list, as a new dropdown would.
    if (m_moreApps) {
        m_moreApps = false;
        m_refreshWhenShown.owe();
    }
}

// Redraws and calls the resize hook only if the preferred height has changed, so ordinary figure
// updates leave the window's size alone.
void BandwidthMenuPopover::refresh()
{
    const int before = sizeHint().height();
    redraw();
    if (sizeHint().height() != before && m_hooks.onResize)
        m_hooks.onResize();
}

// Works in two steps: first the content of the status, speed test and footer blocks is computed,
// then each is compared with the value last shown and rebuilt only on a difference. A block's
// widget and its m_shown value must change together, or later comparisons would be made against
// something not on screen.
void BandwidthMenuPopover::redraw()
{
    const auto& bandwidth = m_services.bandwidth;
    // Stays empty without a system monitor or without a Wi-Fi reading, which differs from a weak
    // signal.
    std::optional<double> rssi;
    // Used in place of the monitor's list when there is no monitor.
    static const std::vector<InternetCheck> kNoChecks;
    const auto* system = m_services.system;
    if (system)
        if (const auto found = system->latest().find("wifi.rssi"); found != system->latest().end())
            rssi = found->second;
    const bool flowing = bandwidth.trafficFlows();
    auto status = BandwidthMenu::statusRow(bandwidth.networkConnections(), bandwidth.internetAvailable(), rssi,
        system ? system->internetChecks() : kNoChecks, flowing);
    auto speedTest = BandwidthMenu::speedTestState(
        bandwidth.isRunningSpeedTest(), bandwidth.speedTests(), bandwidth.speedTestMessage(), m_services.clock.now());
    const auto footer = MenuKitRules::footerStatus(
        bandwidth.latestSampleDate(), m_services.clock.now(), m_services.calendar, m_services.cycle);

    // Painting is held back while blocks are swapped, so no half-changed page appears. Every path
    // from here must reach the matching call that turns it on again.
    setUpdatesEnabled(false);
    if (status != m_shownStatus) {
        replaceBlock(m_status, makeStatusRow(status));
        m_shownStatus = std::move(status);
    }
    updateTiles();
    updateChart();
    // Null means that makeList() has already updated the existing rows and nothing needs
    // replacing.
    if (auto* list = makeList())
        replaceBlock(m_list, list);
    if (speedTest != m_shownSpeedTest) {
        replaceBlock(m_speedTest, makeSpeedTestRow(speedTest));
        m_shownSpeedTest = std::move(speedTest);
    }
    // The footer status depends on the current time as well as on the latest sample, so it can
    // differ although no sample has arrived.
    if (footer != m_shownFooter) {
        replaceBlock(m_footer, makeFooter());
        m_shownFooter = footer;
    }
    setUpdatesEnabled(true);
}

QWidget* BandwidthMenuPopover::makeStatusRow(const BandwidthMenu::StatusRow& content)
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("statusRow"));
    auto* layout = rowLayout(row);
    // The symbol follows the text size: a 12-point callout font gives 15.6, rounded up to 16.
    const int side = int(std::ceil(TextStyles::font(TextStyle::callout).pointSizeF() * 1.3));
    auto* symbol = new QLabel(row);
    symbol->setObjectName(QStringLiteral("connectionSymbol"));
    symbol->setProperty("symbolName", QString::fromStdString(content.symbol));
    Symbols::showTinted(*symbol, content.symbol, QSizeF(side, side), [] { return TextStyles::color(Tone::primary); });
    layout->addWidget(symbol);
    auto* label = textLabel(content.label, TextStyle::callout, Tone::primary, "connectionLabel", row, QFont::DemiBold);
    // With Ignored the label's text width does not count towards the row's preferred width. A long
    // connection name therefore cannot widen the page, and the stretch factor gives the label
    // whatever room the chips leave.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(label, 1);
    layout->addSpacing(4);
    for (const auto& chip : content.chips) {
        auto* widget = new MenuChip(QString::fromStdString(chip.text), chip.tone, row);
        widget->setObjectName(QStringLiteral("statusChip"));
        if (!chip.toolTip.empty())
            widget->setToolTip(TextStyles::plainToolTip(QString::fromStdString(chip.toolTip)));
        layout->addWidget(widget);
    }
    return row;
}

// Builds both tiles once with empty figures and keeps pointers to the changing parts in
// m_tileParts, download at 0 and upload at 1. updateTiles() uses the same indices to fill them.
QWidget* BandwidthMenuPopover::makeTiles()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("rateTiles"));
    auto* layout = rowLayout(row);
    for (const bool download : { true, false }) {
        auto& parts = m_tileParts[download ? 0 : 1];
        // The lambdas below hold a reference to this colour and resolve it at each call, so the
        // colour object must outlive the tiles.
        const NamedColor& tint = download ? MeterChartStyle::blue() : MeterChartStyle::teal();
        auto* body = new QWidget(row);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* figureRow = new QWidget(body);
        auto* figureLayout = rowLayout(figureRow, 3);
        parts.number = textLabel(
            {}, TextStyle::body, Tone::primary, download ? "downloadRate" : "uploadRate", figureRow, QFont::DemiBold);
        // Set after textLabel(), whose body style would otherwise replace the larger font.
        parts.number->setFont(PointFont::font(24, QFont::DemiBold));
        figureLayout->addWidget(parts.number);
        parts.unit = textLabel({}, TextStyle::caption, Tone::secondary, "rateUnit", figureRow);
        figureLayout->addWidget(parts.unit);
        BaselineLabels::align(*figureLayout, { parts.number, parts.unit });
        figureLayout->addStretch(1);
        column->addWidget(figureRow);
        parts.sparkline = new MenuSparkline(
            {}, [&tint] { return tint.resolve(); }, std::nullopt, body);
        parts.sparkline->setFixedHeight(22);
        column->addWidget(parts.sparkline);
        parts.total
            = textLabel({}, TextStyle::caption2, Tone::secondary, download ? "downloadTotal" : "uploadTotal", body);
        column->addWidget(parts.total);
        layout->addWidget(new MenuTile(
                              download ? QStringLiteral("\u2193 Download") : QStringLiteral("\u2191 Upload"), body,
                              [&tint] { return tint.resolve(); }, row),
            1);
    }
    return row;
}

// Writes the current rates, sparklines and day totals into the widgets that makeTiles() created,
// so the tiles themselves are never rebuilt here.
void BandwidthMenuPopover::updateTiles()
{
    const auto& bandwidth = m_services.bandwidth;
    const auto& samples = bandwidth.model().state().history.samples();
    const auto settings = bandwidth.settings();
    for (const bool download : { true, false }) {
        auto& parts = m_tileParts[download ? 0 : 1];
        const double rate = download ? bandwidth.currentDownloadRate() : bandwidth.currentUploadRate();
        // Number and unit come apart because they stand in two labels with different fonts.
        const auto figure = ByteFormat::speedParts(settings.units, settings.unitScale, false, rate);
        parts.number->setText(QString::fromStdString(figure.number));
        parts.unit->setText(QString::fromStdString(figure.unit));
        parts.sparkline->setValues(BandwidthMenu::sparkline(samples, download));
        const auto total = download ? bandwidth.downloadedLast24Hours() : bandwidth.uploadedLast24Hours();
        // Until the stored archive is in, the sum would be of this run alone.
        parts.total->setText(QString::fromStdString(!bandwidth.loaded() ? std::string(BandwidthModel::kLoadingHistory)
                                                                        : ByteFormat::total(total, true) + " in 24 h"));
    }
}

// Runs on each redraw and when the range picker changes. The period is measured back from the
// current time, so old points leave the chart even when no new sample has come in.
void BandwidthMenuPopover::updateChart()
{
    const auto chosen = range();
    // The formatter calls back into this page when the chart needs a rate as text, so it uses the
    // rate format of the model at that moment.
    m_chart->setContent(
        BandwidthMenu::points(m_services.bandwidth.model().state().history.samples(), chosen, m_services.clock.now()),
        BandwidthMenu::isTenMinutes(chosen), [this](double rate) { return rateText(rate); });
}

// Builds the widgets for m_rows[index] and appends their pointers to m_rowParts. updateRow() then
// reads both vectors at that index, so rows must be made in order from 0, starting with an empty
// m_rowParts.
QWidget* BandwidthMenuPopover::makeRow(std::size_t index, double scale, bool live, QWidget* parent)
{
    const auto& row = m_rows[index];
    auto* button = new RowButton(parent);
    button->setObjectName(QStringLiteral("appRow"));
    button->setAccessibleName(QString::fromStdString(row.id));
    auto* layout = rowLayout(button);
    const auto& applications = m_services.applications;
    auto lookup = [&applications](const QString& owner) { return applications.icon(owner.toStdString()); };
    auto* icon = new MenuAppIcon(QString::fromStdString(row.icon), lookup,
        MenuAppIcon::Colour([] { return systemColor(SystemColor::gray); }), button);
    layout->addWidget(icon);
    // A long process name is cut with "…" and read whole in the row's tooltip (its children take
    // no pointer events, so the label's own tooltip would never show).
    auto* name = ElidedLabel::inRow(
        QString::fromStdString(row.name), TextStyle::callout, Tone::primary, QStringLiteral("appName"), button);
    button->setToolTip(name->toolTip());
    layout->addWidget(name, 1);
    layout->addSpacing(6);
    RowParts parts { .id = row.id, .button = button };
    parts.bar = new BandwidthShareBar(BandwidthMenu::barWidths(row, scale), button);
    layout->addWidget(parts.bar);
    auto* figures = new QWidget(button);
    // A fixed width keeps the bars of all rows in one column and stops them shifting as the
    // figures gain or lose digits.
    figures->setFixedWidth(70);
    auto* column = new QVBoxLayout(figures);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    parts.down = textLabel({}, TextStyle::callout, Tone::primary, "appDown", figures);
    parts.up = textLabel({}, TextStyle::caption2, Tone::secondary, "appUp", figures);
    for (auto* figure : { parts.down, parts.up }) {
        figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        column->addWidget(figure);
    }
    layout->addWidget(figures);
    // Covers the children that exist now, nested ones included, so it has to come after the last
    // widget is added. A child added later could take the click away from the row.
    for (auto* child : button->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The row opens the record it shows at the time of the click; its figures change in place and
    // it moves with its app when the order changes.
    if (m_services.openAppDetail)
        connect(button, &QPushButton::clicked, this, [this, id = row.id] {
            // Searched by id, because m_rows is refilled on each update and an index kept from the
            // row's creation could point to another app. If the id is gone or the row has no app,
            // the click does nothing.
            const auto shown = std::find_if(m_rows.begin(), m_rows.end(),
                [&id](const BandwidthMenu::Row& candidate) { return candidate.id == id; });
            if (shown != m_rows.end() && shown->app)
                m_services.openAppDetail(*shown->app);
        });
    // Must come before updateRow(), which reads m_rowParts[index].
    m_rowParts.push_back(parts);
    updateRow(index, scale, live);
    return button;
}

// Refreshes the figures and bar of one row. m_rows[index] and m_rowParts[index] must describe the
// same app, which makeList() ensures by reordering the parts first. The scale is shared by the
// whole list, so a change in one app can alter the bars of the others.
void BandwidthMenuPopover::updateRow(std::size_t index, double scale, bool live)
{
    const auto settings = m_services.bandwidth.settings();
    const auto& row = m_rows[index];
    const auto& parts = m_rowParts[index];
    parts.bar->setWidths(BandwidthMenu::barWidths(row, scale));
    // QLabel repaints and asks for a new layout on every setText, even of the same text.
    const auto setText = [](QLabel& label, const std::string& text) {
        const auto shown = QString::fromStdString(text);
        if (label.text() != shown)
            label.setText(shown);
    };
    setText(*parts.down, BandwidthMenu::figure(row.down, live, settings.units, settings.unitScale));
    setText(*parts.up, "\u2191 " + BandwidthMenu::figure(row.up, live, settings.units, settings.unitScale));
}

// Refills m_rows and then either updates the existing row widgets and returns null, or builds a
// new list and returns it. In the second case m_rowParts and m_shownList already describe the new
// widget, so the caller must put it in place with replaceBlock().
QWidget* BandwidthMenuPopover::makeList()
{
    const bool live = BandwidthMenu::isLiveApps(appRange());
    const auto& bandwidth = m_services.bandwidth;
    // Until the stored buckets are in, the last day's rows would be this run's alone.
    const bool loading = !live && !bandwidth.loaded();
    // Left empty while loading, so the list shows a sentence instead of rows.
    m_rows.clear();
    if (!loading) {
        const auto source = live ? bandwidth.apps()
                                 : bandwidth.appActivity(m_services.clock.now() - Seconds(BandwidthMenu::kDayWindow));
        m_rows = BandwidthMenu::rows(source, live);
    }
    const auto shown = BandwidthMenu::shownCount(m_rows.size(), m_moreApps);
    const bool perApp = bandwidth.model().state().settings.perAppBandwidth;
    // What the list would show apart from the rows' figures and bars: while it stays the same,
    // the rows are updated in place and only their changed figures repaint.
    const double scale = BandwidthMenu::barScale(m_rows);
    // A live, short list with more than kFewRows apps starts as "true|false|true||". The sentence
    // is part of it only when no row is shown, so an empty list is rebuilt when its reason
    // changes.
    auto signature = fmt::format("{}|{}|{}|{}|", live, m_moreApps, m_rows.size() > BandwidthMenu::kFewRows,
        shown == 0 ? BandwidthMenu::emptySentence(live, perApp, loading) : std::string());
    // The shown apps in name order: a new order of the same apps moves their rows.
    std::vector<std::pair<std::string_view, std::string_view>> shownApps;
    for (std::size_t i = 0; i < shown; ++i)
        shownApps.emplace_back(m_rows[i].name, m_rows[i].icon);
    std::sort(shownApps.begin(), shownApps.end());
    // The two control characters mark where a name and a pair end; without them "ab" with "c"
    // would read the same as "a" with "bc".
    for (const auto& [name, icon] : shownApps)
        fmt::format_to(std::back_inserter(signature), "{}\x1f{}\x1e", name, icon);
    // The placeholder from the constructor has no layout, so the first call finds null here and
    // builds the list.
    auto* listLayout = m_list ? qobject_cast<QVBoxLayout*>(m_list->layout()) : nullptr;
    std::vector<RowParts> ordered;
    if (listLayout && signature == m_shownList && m_rowParts.size() == shown) {
        ordered.reserve(shown);
        for (std::size_t i = 0; i < shown; ++i) {
            // Each matched entry is emptied by the exchange, so two rows with the same id cannot
            // claim one button. If a row finds no match, ordered stays too short and the list is
            // rebuilt below.
            const auto kept = std::find_if(m_rowParts.begin(), m_rowParts.end(),
                [&](const RowParts& parts) { return parts.button && parts.id == m_rows[i].id; });
            if (kept == m_rowParts.end())
                break;
            ordered.push_back(std::exchange(*kept, {}));
        }
    }
    // With no rows both counts are zero, so an unchanged empty sentence keeps its label.
    if (ordered.size() == shown && listLayout && signature == m_shownList) {
        m_rowParts = std::move(ordered);
        bool moved = false;
        for (std::size_t i = 0; i < shown; ++i) {
            auto* button = m_rowParts[i].button;
            // Positions before i are already right, so an insertion at i leaves them alone. From
            // A, B, C to C, A, B only C is moved: once it stands at 0, A and B are found at 1 and
            // 2.
            if (listLayout->indexOf(button) != int(i)) {
                listLayout->removeWidget(button);
                listLayout->insertWidget(int(i), button);
                moved = true;
            }
            updateRow(i, scale, live);
        }
        // The list's children in the order shown, as assistive technology reads them.
        if (moved) {
            for (const auto& parts : m_rowParts)
                parts.button->raise();
            // raise() puts a widget last among its siblings, so the button is raised after the
            // rows to remain at the end.
            if (auto* more = m_list->findChild<QPushButton*>(QStringLiteral("moreApps"), Qt::FindDirectChildrenOnly))
                more->raise();
        }
        return nullptr;
    }
    m_shownList = std::move(signature);
    // Drops the pointers to the old rows before makeRow() starts appending the new ones.
    m_rowParts.clear();
    auto* list = new QWidget(this);
    list->setObjectName(QStringLiteral("appList"));
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (shown == 0) {
        layout->addWidget(textLabel(BandwidthMenu::emptySentence(live, perApp, loading), TextStyle::caption,
            Tone::secondary, "emptyList", list));
        return list;
    }
    for (std::size_t i = 0; i < shown; ++i)
        layout->addWidget(makeRow(i, scale, live, list));
    // The same condition is part of the signature, so the list is rebuilt when this button has to
    // appear or disappear.
    if (m_rows.size() > BandwidthMenu::kFewRows) {
        auto* more
            = new QPushButton(m_moreApps ? QStringLiteral("Show fewer") : QStringLiteral("Show more apps"), list);
        more->setObjectName(QStringLiteral("moreApps"));
        more->setFlat(true);
        TextStyles::apply(*more, TextStyle::caption, Tone::secondary);
        connect(more, &QPushButton::clicked, this, [this] {
            // The flag is part of the signature, so flipping it makes makeList() build a new list
            // with the other button text.
            m_moreApps = !m_moreApps;
            if (auto* fresh = makeList())
                replaceBlock(m_list, fresh);
            if (m_hooks.onResize)
                m_hooks.onResize();
        });
        layout->addWidget(more, 0, Qt::AlignLeft);
    }
    return list;
}

// Builds the row for one state and is called again when the state differs. A running test shows a
// busy bar and its progress text; otherwise the row shows figures, if there are any, and the
// detail line.
QWidget* BandwidthMenuPopover::makeSpeedTestRow(const BandwidthMenu::SpeedTestState& state)
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("speedTestRow"));
    auto* layout = rowLayout(row);
    layout->addWidget(textLabel("Speed test", TextStyle::callout, Tone::secondary, "speedTestTitle", row));
    if (state.running) {
        auto* progress = new QProgressBar(row);
        // Equal minimum and maximum make QProgressBar show a busy indicator instead of a
        // percentage.
        progress->setRange(0, 0);
        progress->setFixedSize(16, 6);
        progress->setTextVisible(false);
        layout->addWidget(progress);
        layout->addWidget(textLabel(state.detail, TextStyle::callout, Tone::primary, "speedTestState", row));
    } else {
        if (!state.figures.empty())
            layout->addWidget(
                textLabel(state.figures, TextStyle::callout, Tone::primary, "speedTestFigures", row, QFont::DemiBold));
        // One line, cut with "…" where the row is too narrow: a cut that shows reads as one, where
        // "Mbps · 3 hours" cut bare would read as a duration. The whole text is its tooltip.
        auto* detail = ElidedLabel::inRow(QString::fromStdString(state.detail), TextStyle::caption, Tone::secondary,
            QStringLiteral("speedTestState"), row);
        layout->addWidget(detail, 1);
    }
    layout->addStretch(0);
    layout->addSpacing(4);
    auto* run = new QPushButton(QStringLiteral("Run"), row);
    run->setObjectName(QStringLiteral("runSpeedTest"));
    // Disabled during a test, so a second one cannot be started from here.
    run->setEnabled(!state.running);
    TextStyles::apply(*run, TextStyle::caption);
    // A small button, its word and a margin wide (the style's own minimum is far wider), so the
    // speed-test time beside it reads whole more often.
    run->setFixedWidth(run->fontMetrics().horizontalAdvance(run->text()) + 28);
    // The handler changes no widget itself; the row follows when redraw() sees a different speed
    // test state.
    connect(run, &QPushButton::clicked, this, [this] { m_services.bandwidth.runSpeedTest(); });
    layout->addWidget(run);
    return row;
}

// The footer's refresh action asks the model for new data and is not this page's refresh(), which
// only redraws what the model already has. redraw() calls this when the footer status has changed.
QWidget* BandwidthMenuPopover::makeFooter()
{
    return new MenuFooter({ .updated = m_services.bandwidth.latestSampleDate(),
                              .refresh = [this] { m_services.bandwidth.refresh(); },
                              .openTitle = QStringLiteral("Bandwidth"),
                              .open = m_hooks.openWindow },
        m_services.clock, m_services.calendar, m_services.cycle);
}

} // namespace tallyvane
