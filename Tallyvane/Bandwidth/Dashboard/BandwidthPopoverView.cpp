/*
 * Builds a dashboard of connection state, rates, traffic history, speed tests and per-application
 * traffic, and keeps it current. The constructor makes the lasting widgets, and the model's
 * changed signal then drives redraw, which pushes new values into them. Application rows take
 * their own path: refreshDisplayedApps puts the records for the chosen period into
 * m_displayedApps, and updateApps sorts and cuts them and matches them to row widgets by app id.
 * The details panel exists just while it is expanded. Showing the view starts a live-rate watch
 * and a status timer, and hiding it ends both.
 */
#include "Tallyvane/Bandwidth/Dashboard/BandwidthPopoverView.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Dashboard/BandwidthRateSummary.h"
#include "Tallyvane/Bandwidth/Dashboard/DashboardStatus.h"
#include "Tallyvane/Bandwidth/Dashboard/DashboardTrafficHistory.h"
#include "Tallyvane/Bandwidth/Dashboard/NetworkDetails.h"
#include "Tallyvane/Bandwidth/Dashboard/SpeedTestLines.h"
#include "Tallyvane/Bandwidth/Page/PageWidgets.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/BandwidthDashboardResizeHandle.h"
#include "Tallyvane/Kit/DashboardParts.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/AppModel.h"

namespace tallyvane {

namespace {

// The status line depends on the clock as well as on the model, so it is worked out again at this
// interval even when nothing is published.
constexpr int kStatusSeconds = 3;
// Shared by the column headings and the row figures, so that both line up.
constexpr int kFigureColumn = 82;

// QLabel lays out and repaints on every setText, even of the text it shows.
void setShownText(QLabel& label, const std::string& text)
{
    const auto shown = QString::fromStdString(text);
    if (label.text() != shown)
        label.setText(shown);
}

} // namespace

// The closing redraw fills the view before the first publish, so each widget it touches must be
// made above that call. The model has to outlive the view, which reads it from slots and click
// handlers.
BandwidthPopoverView::BandwidthPopoverView(BandwidthModel& model, std::function<void()> openSettings,
    std::function<void(QSizeF)> onResizeDrag, BandwidthDashboardServices services, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_openSettings(std::move(openSettings))
    , m_onResizeDrag(std::move(onResizeDrag))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("bandwidthDashboard"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 14, 12);
    header->setSpacing(8);
    QLabel* mark = DashboardParts::symbolLabel(
        "speedometer", 14, [] { return TextStyles::color(Tone::primary); }, this);
    mark->setObjectName(QStringLiteral("dashboardMark"));
    AccessibleElement::hide(*mark); // decoration beside the title
    header->addWidget(mark);
    header->addWidget(PointFont::label("Trafficor", 14, Tone::primary, this, QFont::DemiBold));
    header->addStretch(1);
    m_refreshButton = new QToolButton(this);
    m_refreshButton->setAutoRaise(true);
    Symbols::showIcon(*m_refreshButton, "arrow.clockwise");
    m_refreshButton->setAccessibleName(QStringLiteral("Refresh readings"));
    m_refreshButton->setToolTip(QStringLiteral("Refresh readings"));
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { m_model.refresh(); });
    header->addWidget(m_refreshButton);
    page->addLayout(header);
    page->addWidget(DashboardParts::divider(this));

    // The scrolling content.
    const auto [scroll, content, column] = DashboardParts::scrollingColumn(this, 12, 14);

    // Kept as a member because buildDetails later appends the details panel to its end, below the
    // rate tiles.
    m_summary = new QVBoxLayout;
    m_summary->setSpacing(12);
    auto* connectionRow = new QHBoxLayout;
    m_connectionIcon = new QLabel(content);
    connectionRow->addWidget(m_connectionIcon);
    m_connectionTitle = PointFont::label({}, 13, Tone::primary, content, QFont::DemiBold);
    m_connectionTitle->setWordWrap(true);
    connectionRow->addWidget(m_connectionTitle, 1);
    connectionRow->addSpacing(8);
    m_detailsButton = new DisclosureButton(QStringLiteral("Details"), content);
    m_detailsButton->setTitles(QStringLiteral("Details"), QStringLiteral("Hide details"));
    m_detailsButton->setFont(PointFont::font(11));
    TextStyles::applyColor(*m_detailsButton, Tone::secondary);
    // The button reports its state to setShowsDetails, which also sets the button when the change
    // comes from elsewhere.
    connect(m_detailsButton, &DisclosureButton::expandedChanged, this, &BandwidthPopoverView::setShowsDetails);
    connectionRow->addWidget(m_detailsButton);
    m_summary->addLayout(connectionRow);

    m_statusRow = new QWidget(content);
    auto* statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(4);
    m_statusIcon = new QLabel(m_statusRow);
    statusLayout->addWidget(m_statusIcon);
    m_statusText = TextStyles::plainLabel({}, m_statusRow);
    m_statusText->setFont(TextStyles::font(TextStyle::caption));
    m_statusText->setWordWrap(true);
    statusLayout->addWidget(m_statusText, 1);
    m_summary->addWidget(m_statusRow);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(20);
    m_downloadTile = new BandwidthRateSummary({ "Download", "arrow.down", MeterChartStyle::blue() }, content);
    m_uploadTile = new BandwidthRateSummary({ "Upload", "arrow.up", MeterChartStyle::teal() }, content);
    // Equal stretch factors share the width between the two tiles, and top alignment keeps them
    // level if one grows taller.
    tiles->addWidget(m_downloadTile, 1, Qt::AlignTop);
    tiles->addWidget(m_uploadTile, 1, Qt::AlignTop);
    m_summary->addLayout(tiles);
    column->addLayout(m_summary);
    column->addWidget(DashboardParts::divider(content));

    m_history = new DashboardTrafficHistory({ m_services.clock, m_services.calendar, m_services.cycle },
        TrafficHistoryContent::kDefaultChartHeight, content);
    column->addWidget(m_history);
    column->addWidget(DashboardParts::divider(content));

    column->addWidget(appActivitySection(content));
    // Takes up spare height, so the sections stay at the top when the window is taller than they
    // are.
    column->addStretch(1);
    scroll->setWidget(content);
    page->addWidget(scroll, 1);
    page->addWidget(DashboardParts::divider(this));

    // Footer; its trailing side stays free for the grip.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 10, 30, 10);
    m_footerText = PointFont::label({}, 11, Tone::secondary, this);
    footer->addWidget(m_footerText);
    footer->addStretch(1);
    m_settingsButton = new QPushButton(QStringLiteral("Settings\u2026"), this);
    m_settingsButton->setFlat(true);
    m_settingsButton->setFont(PointFont::font(11));
    TextStyles::applyColor(*m_settingsButton, Tone::secondary);
    connect(m_settingsButton, &QPushButton::clicked, this, [this] {
        // The application comes to the front before the settings open.
        window()->raise();
        window()->activateWindow();
        QApplication::setActiveWindow(window());
        // Calling an empty std::function throws, so a view made without a settings callback just
        // comes to the front.
        if (m_openSettings)
            m_openSettings();
    });
    footer->addWidget(m_settingsButton);
    page->addLayout(footer);

    // The handle belongs to no layout; resizeEvent places it in the corner.
    m_handle = new BandwidthDashboardResizeHandle(m_onResizeDrag, this);
    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(kStatusSeconds * 1000);
    // The timer is set up here but not started; showEvent does that, so no ticks run before the
    // view is first shown.
    connect(m_statusTimer, &QTimer::timeout, this, &BandwidthPopoverView::updateStatusLine);
    // This connection also holds while the view is hidden. redraw then updates the widgets but
    // does not fetch application rows.
    connect(&m_model, &BandwidthModel::changed, this, &BandwidthPopoverView::redraw);
    redraw();
}

// Stacks the column headings, the empty text, the rows and the expand button in m_appRows. The
// rows have a nested layout of their own, m_appRowList, so that an index in it equals a row's
// place in the list; updateApps relies on that.
QWidget* BandwidthPopoverView::appActivitySection(QWidget* content)
{
    m_appSection = new QWidget(content);
    auto* apps = PageWidgets::column(m_appSection, 8);
    appActivityHeader(apps);
    m_appRows = new QVBoxLayout;
    m_appRows->setSpacing(0);
    apps->addLayout(m_appRows);
    // The list's parts stay for the widget's life: a publish sets their values and shows or hides them.
    m_appColumns = appColumnHeader();
    m_appRows->addWidget(m_appColumns);
    m_emptyApps = TextStyles::plainLabel({}, m_appSection);
    m_emptyApps->setFont(TextStyles::font(TextStyle::caption));
    m_emptyApps->setWordWrap(true);
    TextStyles::applyColor(*m_emptyApps, Tone::secondary);
    m_appRows->addWidget(m_emptyApps);
    m_appRowList = new QVBoxLayout;
    m_appRowList->setSpacing(0);
    m_appRows->addLayout(m_appRowList);
    m_expandApps = new DisclosureButton({}, m_appSection);
    m_expandApps->setObjectName(QStringLiteral("expandApps"));
    m_expandApps->setFont(PointFont::font(11));
    // Stays hidden until updateApps finds more rows than the collapsed list holds.
    m_expandApps->setVisible(false);
    TextStyles::applyColor(*m_expandApps, Tone::secondary);
    connect(m_expandApps, &DisclosureButton::expandedChanged, this, &BandwidthPopoverView::setShowsAllApps);
    m_appRows->addWidget(m_expandApps, 0, Qt::AlignLeft);
    return m_appSection;
}

void BandwidthPopoverView::appActivityHeader(QVBoxLayout* apps)
{
    SegmentedPicker::Choices periods;
    // The raw value serves as both entries of a choice, so the text that comes back from the
    // picker can be mapped to a window by fromRawValue.
    for (auto window : AppActivityList::kWindows)
        periods.emplace_back(
            std::string(AppActivityList::rawValue(window)), std::string(AppActivityList::rawValue(window)));
    m_periodPicker = DashboardParts::pickerHeader(
        apps, "App activity", QStringLiteral("App activity period"), periods, 175, "Live", m_appSection);
    connect(m_periodPicker, &SegmentedPicker::picked, this, [this](const std::string& raw) {
        if (const auto window = AppActivityList::fromRawValue(raw))
            setActivityWindow(*window);
    });
}

QWidget* BandwidthPopoverView::appColumnHeader()
{
    auto* header = new QWidget(m_appSection);
    auto* columns = new QHBoxLayout(header);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(6);
    columns->addWidget(PointFont::label("App", 10, Tone::secondary, header), 1);
    // The flag is copied into each click handler, because the pair it comes from is gone once the
    // loop ends.
    for (const auto& [title, download] : { std::pair("Download", true), std::pair("Upload", false) }) {
        auto* sort = new QPushButton(QString::fromUtf8(title), header);
        sort->setFlat(true);
        sort->setFont(PointFont::font(10));
        sort->setFixedWidth(kFigureColumn);
        sort->setStyleSheet(QStringLiteral("text-align: right; padding: 0;"));
        TextStyles::applyColor(*sort, Tone::secondary);
        connect(sort, &QPushButton::clicked, this, [this, download] { setSortsDownload(download); });
        columns->addWidget(sort);
    }
    return header;
}

std::string BandwidthPopoverView::timeText(Date date) const
{
    // The status line and the footer both format times through here, so they agree on calendar and
    // hour cycle.
    return ClockText::hourMinuteSecond(m_services.calendar.local(date), m_services.cycle);
}

// Serves the Details button as well as direct calls. The flag is stored before the button is set,
// so a signal caused by setExpanded comes back with an equal value and returns at the first check.
void BandwidthPopoverView::setShowsDetails(bool shows)
{
    if (shows == m_showsDetails)
        return;
    m_showsDetails = shows;
    if (m_detailsButton->isExpanded() != shows)
        m_detailsButton->setExpanded(shows);
    if (!shows) {
        // Deleting the panel deletes its child widgets too, which leaves the pointers in
        // m_detailsParts dangling. They are cleared together with m_details, the pointer that
        // redraw tests before it calls updateDetails.
        delete m_details;
        m_details = nullptr;
        m_detailsParts = {};
        return;
    }
    // The panel is built without values, so it is filled at once rather than at the next publish.
    buildDetails();
    updateDetails();
}

void BandwidthPopoverView::setActivityWindow(DashboardActivityWindow window)
{
    if (window == m_activityWindow)
        return;
    // Stored before the picker is set, so that if setCurrent reports the choice back, the check
    // above ends the round trip.
    m_activityWindow = window;
    m_periodPicker->setCurrent(std::string(AppActivityList::rawValue(window)));
    refreshDisplayedApps();
}

void BandwidthPopoverView::setSortsDownload(bool download)
{
    // Sorting changes nothing about which records apply, so the ones already held are reordered
    // without asking the model again.
    m_sortsDownload = download;
    updateApps();
}

void BandwidthPopoverView::setShowsAllApps(bool shows)
{
    if (shows == m_showsAllApps)
        return;
    // Like the sort, this changes just how the held records are presented: updateApps makes or
    // deletes the rows beyond the collapsed count.
    m_showsAllApps = shows;
    updateApps();
}

void BandwidthPopoverView::refreshDisplayedApps()
{
    // Until the stored buckets are in, a period's rows would be this run's alone.
    m_displayedApps.clear();
    // Live rows need no stored history. For the other periods the list stays empty until the model
    // has loaded, and updateApps then shows the loading text in its place.
    if (m_activityWindow == DashboardActivityWindow::live || m_model.loaded())
        m_displayedApps = AppActivityList::refresh(
            m_activityWindow, m_model.apps(), [this](Date since) { return m_model.appActivity(since); },
            m_services.clock.now());
    updateApps();
}

// Runs from redraw, from showEvent and on each timer tick. When there is nothing to report the
// whole row is hidden, so it takes no space in the summary.
void BandwidthPopoverView::updateStatusLine()
{
    const auto settings = m_model.settings();
    const auto line
        = DashboardStatus::statusLine({ .internetLooksUp = m_model.internetLooksUp(),
                                          .statusText = m_model.statusText(),
                                          .latestSampleDate = m_model.latestSampleDate(),
                                          .samplingIntervalSeconds = settings.samplingIntervalSeconds,
                                          .collecting = m_model.model().state().settings.bandwidth.collect },
            m_services.clock.now(), [this](Date date) { return timeText(date); });
    m_statusRow->setVisible(line.has_value());
    if (!line)
        return;
    m_statusText->setText(QString::fromStdString(line->text));
    if (line->warning)
        TextStyles::applyColor(*m_statusText, MeterChartStyle::orange());
    else
        TextStyles::applyColor(*m_statusText, Tone::secondary);
    // A status may come without a symbol; the icon is hidden then, so that the one from an earlier
    // status does not linger.
    m_statusIcon->setVisible(!line->symbol.empty());
    if (!line->symbol.empty()) {
        // The icon follows the text size: a 10-point font gives a square of 14.
        const double side = m_statusText->font().pointSizeF() * 1.4;
        // The colour callback holds its own copy of the warning flag, since line ends with this
        // function while the callback may be needed for later drawing.
        Symbols::showTinted(*m_statusIcon, line->symbol, QSizeF(side, side), [warning = line->warning] {
            return warning ? MeterChartStyle::orange().resolve() : TextStyles::color(Tone::secondary);
        });
    }
}

void BandwidthPopoverView::redraw()
{
    const auto settings = m_model.settings();
    const auto connection = DashboardStatus::connection(m_model.networkConnections());
    m_connectionTitle->setText(QString::fromStdString(connection.text));
    const double side = m_connectionTitle->font().pointSizeF() * 1.4;
    Symbols::showTinted(
        *m_connectionIcon, connection.symbol, QSizeF(side, side), [] { return TextStyles::color(Tone::primary); });
    updateStatusLine();

    const auto latest = m_model.latestSampleDate();
    const auto totals = m_model.last24HourTotals();
    const std::pair shownTotals(totals.downloaded, totals.uploaded);
    // The last argument says whether a sample exists at all, which a rate of zero could not tell
    // by itself.
    m_downloadTile->setValues(m_model.currentDownloadRate(), totals.downloaded, settings, latest.has_value());
    m_uploadTile->setValues(m_model.currentUploadRate(), totals.uploaded, settings, latest.has_value());
    m_history->setInputs(m_model.ratePoints(), settings);
    m_footerText->setText(
        QString::fromStdString(DashboardStatus::footer(latest, [this](Date date) { return timeText(date); })));
    // The panel is null while collapsed, and m_detailsParts then holds no widgets to update.
    if (m_details)
        updateDetails();

    // The listed rows follow the live rows and the 24-hour totals, not every publish.
    if (isVisible() && (m_model.apps() != m_seenApps || shownTotals != m_seenTotals)) {
        // Both snapshots are renewed together, so the next publish is compared with the data this
        // refresh used.
        m_seenApps = m_model.apps();
        m_seenTotals = shownTotals;
        refreshDisplayedApps();
    } else {
        // The records stay as they are, but the units or the rounding may have changed, so the
        // figures are formatted again. While the view is hidden the snapshots are left alone, and
        // showEvent takes new ones.
        updateApps();
    }
}

// Makes the panel's fixed frame without values: an empty layout for the network rows, a divider
// and the speed test section. updateDetails must follow, since it creates the rows and sets their
// texts.
void BandwidthPopoverView::buildDetails()
{
    auto* panel = new RoundedPanel({ .radius = 8, .fill = [] { return primaryAt(0.04f); }, .border = {} }, this);
    panel->setFont(PointFont::font(11));
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(10, 10, 10, 10);
    rows->setSpacing(8);
    // Collected in a local first; the member receives the parts once the helpers below have filled
    // them in.
    DetailsParts parts;
    parts.network = new QVBoxLayout;
    parts.network->setSpacing(8);
    rows->addLayout(parts.network);
    rows->addWidget(DashboardParts::divider(panel));
    rows->addLayout(speedTestSection(panel, parts));
    m_details = panel;
    m_detailsParts = std::move(parts);
    m_summary->addWidget(panel);
}

// Fills in the speedLines and caption entries of parts, and through speedTestHeader also run and
// busy. updateDetails uses all four, so they must be set before the panel is first updated.
QVBoxLayout* BandwidthPopoverView::speedTestSection(QWidget* panel, DetailsParts& parts)
{
    auto* speed = new QVBoxLayout;
    speed->setContentsMargins(0, 8, 0, 0);
    speed->setSpacing(12);
    speed->addLayout(speedTestHeader(panel, parts));
    parts.speedLines = new QVBoxLayout;
    parts.speedLines->setSpacing(12);
    speed->addLayout(parts.speedLines);
    parts.caption = TextStyles::plainLabel({}, panel);
    parts.caption->setFont(TextStyles::font(TextStyle::caption));
    parts.caption->setWordWrap(true);
    parts.caption->setVisible(false);
    TextStyles::applyColor(*parts.caption, Tone::secondary);
    speed->addWidget(parts.caption);
    return speed;
}

QHBoxLayout* BandwidthPopoverView::speedTestHeader(QWidget* panel, DetailsParts& parts)
{
    auto* speedHeader = new QHBoxLayout;
    auto* title = TextStyles::plainLabel(QStringLiteral("Speed Test"), panel);
    title->setFont(TextStyles::font(TextStyle::headline));
    speedHeader->addWidget(title);
    speedHeader->addStretch(1);
    parts.run = new QPushButton(QStringLiteral("Run"), panel);
    parts.run->setObjectName(QStringLiteral("runSpeedTest"));
    Symbols::showIcon(*parts.run, "play.fill");
    // While a test runs the indicator is the button's label, in place of "Run"; the button keeps
    // its size so the header does not shift.
    parts.run->setMinimumWidth(parts.run->sizeHint().width());
    auto* label = new QHBoxLayout(parts.run);
    label->setContentsMargins(8, 0, 8, 0);
    parts.busy = new QProgressBar(parts.run);
    // Equal minimum and maximum of zero make a QProgressBar show a moving busy indicator instead
    // of a percentage.
    parts.busy->setRange(0, 0);
    parts.busy->setTextVisible(false);
    parts.busy->setFixedSize(48, 8);
    parts.busy->setAccessibleName(QStringLiteral("Speed test running"));
    parts.busy->setVisible(false);
    label->addWidget(parts.busy, 0, Qt::AlignCenter);
    connect(parts.run, &QPushButton::clicked, this, [this] { m_model.runSpeedTest(); });
    speedHeader->addWidget(parts.run);
    return speedHeader;
}

// Requires a panel made by buildDetails; setShowsDetails calls it right after building, and redraw
// checks m_details first. Widgets are reused where possible, so a text being selected or a row
// being read is not replaced at each publish.
void BandwidthPopoverView::updateDetails()
{
    auto& parts = m_detailsParts;
    auto* panel = m_details;
    const auto settings = m_model.settings();
    const auto networkRows = NetworkDetails::rows({ .connections = m_model.networkConnections(),
        .publicAddress = m_model.publicAddress(),
        .publicLocation = m_model.publicLocation(),
        .samplingIntervalSeconds = settings.samplingIntervalSeconds,
        .processMessage = m_model.processMessage() });
    // The sequence of kinds is what decides on a rebuild. A heading followed by two details keeps
    // its three widgets however their texts change, while a third detail makes the sequences
    // differ and all rows are made again.
    std::vector<int> kinds;
    for (const auto& row : networkRows)
        kinds.push_back(int(row.kind));
    // Rows of another kind or number (a connection came or went) are made anew; else their texts change.
    if (kinds != parts.networkKinds) {
        // Deleting a widget also takes it out of its layout, so the new rows are added to an empty
        // one and keep their order.
        for (auto* row : parts.networkRows)
            delete row;
        parts.networkRows.clear();
        for (const auto& row : networkRows) {
            if (row.kind == NetworkDetails::Row::Kind::detail) {
                // A detail row is a composite widget, while the other kinds are plain labels. The
                // text loop below makes the same distinction before it casts to QLabel, so the two
                // must be changed together.
                parts.networkRows.push_back(DashboardParts::detailRow({}, {}, panel));
            } else {
                auto* text = TextStyles::plainLabel({}, panel);
                text->setWordWrap(true);
                text->setTextInteractionFlags(Qt::TextSelectableByMouse);
                if (row.kind == NetworkDetails::Row::Kind::heading) {
                    QFont medium = text->font();
                    medium.setWeight(QFont::Medium);
                    text->setFont(medium);
                } else {
                    TextStyles::applyColor(*text, Tone::secondary);
                }
                parts.networkRows.push_back(text);
            }
            parts.network->addWidget(parts.networkRows.back());
        }
        parts.networkKinds = std::move(kinds);
    }
    // Both lists have equal length here: either the kinds matched those of the existing widgets or
    // the widgets were just made from these rows.
    for (std::size_t i = 0; i < networkRows.size(); ++i) {
        const auto& row = networkRows[i];
        if (row.kind == NetworkDetails::Row::Kind::detail)
            DashboardParts::setDetailRow(*parts.networkRows[i], row.title, row.value);
        else
            setShownText(*static_cast<QLabel*>(parts.networkRows[i]), row.title);
    }

    const bool running = m_model.isRunningSpeedTest();
    // True when the indicator does not yet match the state: hidden during a run, or showing after
    // one. isHidden reflects the indicator's own setting, whereas isVisible would also be false
    // when a parent is hidden.
    if (parts.busy->isHidden() == running) {
        parts.busy->setVisible(running);
        parts.run->setText(running ? QString() : QStringLiteral("Run"));
        Symbols::showIcon(*parts.run, running ? "" : "play.fill");
        // A disabled button sends no clicks, so it cannot ask for a second run while one is going.
        parts.run->setEnabled(!running);
    }
    const auto best = m_model.bestSpeedTest();
    const auto average = m_model.averageSpeed();
    const SpeedTestLines::Inputs inputs { m_model.speedTests(), best, average, m_model.speedTestMessage() };
    const auto lines = SpeedTestLines::lines(inputs);
    // Speed lines are all of one sort, so the count is adjusted at the end alone. Going from five
    // lines to three deletes the last two, and the remaining widgets get new texts below.
    while (parts.lines.size() > lines.size()) {
        delete parts.lines.back();
        parts.lines.pop_back();
    }
    while (parts.lines.size() < lines.size()) {
        auto* row = DashboardParts::detailRow({}, {}, panel);
        row->setFont(TextStyles::font(TextStyle::caption));
        parts.speedLines->addWidget(row);
        parts.lines.push_back(row);
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        DashboardParts::setDetailRow(*parts.lines[i], lines[i].title, lines[i].detail);
    const auto& message = m_model.speedTestMessage();
    if (message)
        setShownText(*parts.caption, *message);
    // Without a message the caption keeps its old text but is hidden, so that text is not seen.
    parts.caption->setVisible(message.has_value());
}

// Makes a row without name or figures and leaves it out of the list's layout. updateApps sets its
// texts and inserts it at the right index, so a row from here is not complete until that has run.
BandwidthPopoverView::AppRowParts BandwidthPopoverView::appActivityRow(const std::string& id)
{
    AppRowParts parts { .id = id };
    auto* row = new QPushButton(m_appSection);
    row->setObjectName(QStringLiteral("appRow"));
    row->setFlat(true);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->setSpacing(6);
    parts.name = new ElidedLabel(Qt::ElideMiddle, {}, row);
    // A long name is cut rather than widening the list; its start and end stay readable.
    parts.name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The Ignored policy drops the name's own width from the layout's reckoning; this floor keeps
    // a piece of it visible beside the two fixed figure columns.
    parts.name->setMinimumWidth(40);
    parts.name->setFont(PointFont::font(11));
    layout->addWidget(parts.name, 1);
    for (auto* figure : { &parts.down, &parts.up }) {
        *figure = PointFont::label({}, 11, Tone::primary, row);
        (*figure)->setFixedWidth(kFigureColumn);
        (*figure)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(*figure);
    }
    // Mouse events pass through the labels to the button beneath, so the row acts as one target
    // for hover and clicks.
    for (auto* child : row->findChildren<QLabel*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The row opens the record it lists at the time of the click.
    connect(row, &QPushButton::clicked, this, [this, id] {
        // The handler keeps the id rather than a record or an iterator, because m_displayedApps is
        // replaced on each refresh and the row may outlive several of them.
        const auto app = std::find_if(m_displayedApps.begin(), m_displayedApps.end(),
            [&id](const AppBandwidth& shown) { return shown.id == id; });
        // Nothing opens when the app has left the list or when no openAppDetail service was given.
        if (app != m_displayedApps.end() && m_services.openAppDetail)
            m_services.openAppDetail(*app);
    });
    parts.button = row;
    return parts;
}

// Brings the list in line with m_displayedApps without fetching anything. It picks the rows to
// show, claims existing widgets by app id, deletes the unclaimed ones, and then sets texts and
// positions. Changes to the records, the period, the sort, the expansion or the settings all end
// here.
void BandwidthPopoverView::updateApps()
{
    const bool empty = m_displayedApps.empty();
    if (empty)
        setShownText(*m_emptyApps, AppActivityList::emptyText(m_activityWindow, !m_model.loaded()));
    m_emptyApps->setVisible(empty);
    m_appColumns->setVisible(!empty);

    const auto settings = m_model.settings();
    const auto rows = AppActivityList::sorted(m_displayedApps, m_activityWindow, m_sortsDownload);
    // Seven records in a collapsed list give 3, and no widgets are kept for the other four.
    // Sorting comes first, so the three are the largest.
    const std::size_t shown = empty ? 0 : AppActivityList::shownCount(rows.size(), m_showsAllApps);
    // A listed app keeps its row; rows of apps no longer listed go, new apps get one.
    std::vector<AppRowParts> next;
    next.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& app = rows[i];
        // The button test passes over entries already claimed in this loop, which are left empty.
        // A second record with the same id therefore gets a row of its own instead of a null one.
        const auto kept = std::find_if(m_appRowParts.begin(), m_appRowParts.end(),
            [&app](const AppRowParts& parts) { return parts.button && parts.id == app.id; });
        // Moves the parts out and leaves an empty entry with a null button behind, which marks the
        // row as claimed.
        if (kept != m_appRowParts.end())
            next.push_back(std::exchange(*kept, {}));
        else
            next.push_back(appActivityRow(app.id));
    }
    // Claimed entries hold null, and deleting null does nothing, so just the unclaimed rows go.
    // They also leave m_appRowList, which keeps the index comparisons below correct.
    for (const auto& gone : m_appRowParts)
        delete gone.button;
    m_appRowParts = std::move(next);
    bool moved = false;
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& app = rows[i];
        const auto& parts = m_appRowParts[i];
        const auto name = QString::fromStdString(app.displayName);
        // The accessible name and the tooltip derive from the name, so one comparison covers all
        // three. A new row starts with an empty name and is filled in here.
        if (parts.name->fullText() != name) {
            parts.name->setFullText(name);
            parts.button->setAccessibleName(name);
            parts.button->setToolTip(TextStyles::plainToolTip(QStringLiteral("Show details for ") + name));
        }
        const auto [down, up] = AppActivityList::figures(app, m_activityWindow, settings);
        setShownText(*parts.down, down);
        setShownText(*parts.up, up);
        // Moved, not made again, when the order changes: hover and focus stay with the app.
        if (m_appRowList->indexOf(parts.button) != int(i)) {
            // Going from front to back, the places before i are already right. With A, B in the
            // layout and B, A wanted, B moves from 1 to 0, which pushes A to 1, where it needs no
            // move. A new row has index -1 and is inserted by the same steps; removing it first
            // has no effect.
            m_appRowList->removeWidget(parts.button);
            m_appRowList->insertWidget(int(i), parts.button);
            moved = true;
        }
        // A push button takes its size hint from its own text and icon, not from a layout placed
        // inside it, so the layout's height is set as a minimum. Zero marks a row not yet
        // measured, which makes this a one-time step for each row.
        if (parts.button->minimumHeight() == 0)
            parts.button->setMinimumHeight(parts.button->layout()->sizeHint().height());
    }

    const auto title = empty ? std::nullopt : AppActivityList::expandTitle(rows.size(), m_showsAllApps);
    // The titles depend on the row count alone. Both are set together, for seven apps "Show all 7
    // apps" and "Show fewer apps", so toggling the button needs no new titles.
    if (title && m_expandTitlesFor != rows.size()) {
        m_expandApps->setTitles(QString::fromStdString(*AppActivityList::expandTitle(rows.size(), false)),
            QString::fromStdString(*AppActivityList::expandTitle(rows.size(), true)));
        m_expandTitlesFor = rows.size();
    }
    // Needed when the state was set by code rather than by a click. m_showsAllApps already has the
    // new value, so a signal sent back to setShowsAllApps returns at its check.
    if (m_expandApps->isExpanded() != m_showsAllApps)
        m_expandApps->setExpanded(m_showsAllApps);
    m_expandApps->setVisible(title.has_value());
    // The section's children in the order shown, as assistive technology reads them.
    if (moved) {
        // raise puts a widget last among its siblings. Raising the rows in list order and then the
        // button leaves them in that sequence, after the headings and the empty text.
        for (const auto& parts : m_appRowParts)
            parts.button->raise();
        m_expandApps->raise();
    }
}

// Null when there is nothing to expand. isHidden looks at the button's own setting, so the answer
// also holds while the whole view is off screen.
DisclosureButton* BandwidthPopoverView::expandAppsButton() const
{
    return m_expandApps->isHidden() ? nullptr : m_expandApps;
}

// The pointers are in display order and stay owned by the view. A later updateApps may delete the
// widgets, so they should not be kept across updates.
std::vector<QPushButton*> BandwidthPopoverView::appRowWidgets() const
{
    std::vector<QPushButton*> rows;
    for (const auto& parts : m_appRowParts)
        rows.push_back(parts.button);
    return rows;
}

// Catches up on what redraw left out while the view was hidden. The snapshots are taken along with
// a fresh fetch, so the next publish fetches again just if the live rows or the totals differ from
// these.
void BandwidthPopoverView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The watch is held for as long as the view is shown; hideEvent resets it.
    m_liveRates = m_model.model().watchLiveRates();
    m_seenApps = m_model.apps();
    const auto totals = m_model.last24HourTotals();
    m_seenTotals = { totals.downloaded, totals.uploaded };
    refreshDisplayedApps();
    // Done at once, because the timer's first tick comes a full interval after the start.
    updateStatusLine();
    m_statusTimer->start();
}

void BandwidthPopoverView::hideEvent(QHideEvent* event)
{
    // Mirrors showEvent: without the stop, the status line would go on being recomputed for a view
    // nobody sees.
    m_statusTimer->stop();
    m_liveRates.reset();
    QWidget::hideEvent(event);
}

void BandwidthPopoverView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the grip 4 pixels from the right and bottom edges: a 16-pixel handle in a view 400
    // wide sits at x = 380.
    m_handle->move(width() - m_handle->width() - 4, height() - m_handle->height() - 4);
    // The grip overlaps the area the layout manages, so it is put above its siblings to stay
    // visible and reachable.
    m_handle->raise();
}

void BandwidthPopoverView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is read from the palette at each paint, so a changed palette shows at the next
    // repaint.
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace tallyvane
