// The models page over a real central model, models store and local usage store: readings of all
// three kinds and two further Claude accounts recorded over two weeks, and a 14-day Codex ledger.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/ColourContrast.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/ReadingTimeInspector.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/LineCappedLabel.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/Models/Page/AllowanceCsv.h"
#include "Tallyvane/Models/Page/CycleChartViews.h"
#include "Tallyvane/Models/Page/ModelUsageHeatmap.h"
#include "Tallyvane/Models/Page/ModelWhereItWent.h"
#include "Tallyvane/Models/Page/ModelsWorkspace.h"
#include "Tallyvane/Models/Plots/ModelReadingDetailsView.h"
#include "Tallyvane/Models/tests/UsageStoreFixture.h"
#include "Tallyvane/ModelsUsage/LocalUsageStore.h"
#include "Tallyvane/TestSupport/ButtonTitleInk.h"

namespace tallyvane {
namespace {

constexpr double kDaySeconds = 86'400;
const std::vector<std::string> kAllKinds { "claude", "claude.team", "claude.lab", "codex", "gemini" };

class ModelsWorkspaceTest : public UsageStoreTest {
protected:
    void SetUp() override
    {
        UsageStoreTest::SetUp();
        DefaultsValue::Array connected;
        for (const auto& kind : kAllKinds)
            connected.push_back({ kind });
        m_defaults->set("connectedAccounts", { connected });
        // Readings six hours apart still count as consecutive for the allowance heat map.
        auto settings = model().state().settings;
        settings.modelIntervalSeconds = 7200;
        model().setSettings(settings);
        // After the central model's own discovery, which finds no account in the test's home.
        ModelKind::setClaudeAccounts({ { "team", "team", std::nullopt }, { "lab", "lab", std::nullopt } });
        m_home = root() / "home";
        std::filesystem::create_directories(m_home / ".codex" / "sessions");
        recordTwoWeeks();
    }
    void TearDown() override
    {
        m_workspace.reset();
        m_local.reset();
        UsageStoreTest::TearDown();
    }

    // Every six hours for 20.75 days: weekly use rising through each week (reset every 7 days from the
    // start), a five-hour window for Codex and Claude. Gemini reads once, at the end.
    void recordTwoWeeks()
    {
        store();
        const double start = unixSeconds(now());
        for (int step = 0; step <= 83; ++step) {
            if (step > 0)
                m_clock.advance(Seconds(6 * 3600.0));
            const double t = unixSeconds(now());
            const double intoWeek = std::fmod(t - start, 7 * kDaySeconds);
            const Date reset = dateFromUnixSeconds(t - intoWeek + 7 * kDaySeconds);
            const double used = intoWeek / (7 * kDaySeconds) * 80;
            for (const std::string kind : { "codex", "claude", "claude.team", "claude.lab" })
                publish(kind,
                    reading({ window("7 days", kind == "codex" ? used : used / 2, reset),
                                window("5 hours", 10, now() + Seconds(3600)) },
                        0));
        }
        publish("gemini", reading({ window("Weekly", 12, now() + Seconds(2 * kDaySeconds)) }, 0));
    }

    LocalUsageStore& local()
    {
        if (!m_local) {
            LocalUsageStore::Services services { *m_defaults, m_clock, m_workers, m_home,
                [](LocalUsageTool, const std::filesystem::path&, LocalUsageLedger& ledger, Date scanNow, unsigned,
                    std::stop_token) {
                    // 14 days of a few busy hours a day in two projects and two models.
                    const std::int64_t last = hourNumber(scanNow);
                    for (std::int64_t hour = last - 14 * 24; hour <= last; ++hour) {
                        if (hour % 24 < 9 || hour % 24 > 17)
                            continue;
                        const std::string project = hour % 2 ? "api" : "web";
                        const std::string model = hour % 3 ? "gpt-6" : "gpt-6-mini";
                        const LocalUsageBucket bucket { hour, project, model, "s" + std::to_string(hour / 24),
                            1000 + hour % 7 * 500, 600, 300, 100 + hour % 7 * 500, 2 };
                        ledger.buckets[LocalUsageLedger::bucketKey(hour, project, model, bucket.session)] = bucket;
                        auto& session = ledger.sessions[bucket.session];
                        session.id = bucket.session;
                        session.project = project;
                        session.start = bucket.start();
                        session.end = bucket.start() + Seconds(3600);
                    }
                    ledger.scannedAt = scanNow;
                    return std::vector<std::string> {};
                },
                [] { return 1u; } };
            m_local = std::make_unique<LocalUsageStore>(std::move(services));
            m_local->grantFolder(LocalUsageTool::codex, m_home / ".codex" / "sessions");
            EXPECT_TRUE(pumpUntil([&] { return m_local->scanning().empty(); }));
        }
        return *m_local;
    }

    ModelsWorkspace::Services services()
    {
        return { .model = model(),
            .store = store(),
            .local = local(),
            .defaults = *m_defaults,
            .clock = m_clock,
            .calendar = Calendar::utc(),
            .format = { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() },
            .panels = AnalysisExport::Panels { [this](const QString& name) {
                                                  m_savedName = name.toStdString();
                                                  return std::optional(root() / name.toStdString());
                                              },
                [](const QString& message) { ADD_FAILURE() << message.toStdString(); } } };
    }
    ModelsWorkspace& workspace()
    {
        if (!m_workspace) {
            m_workspace = std::make_unique<ModelsWorkspace>(services());
            m_workspace->setAttribute(Qt::WA_DontShowOnScreen);
            m_workspace->resize(1200, 900);
            m_workspace->show();
            drainEvents();
        }
        return *m_workspace;
    }

    // Every text of the shown page.
    std::vector<std::string> texts()
    {
        std::vector<std::string> result;
        for (const auto* label : workspace().shownPage()->findChildren<QLabel*>())
            result.push_back(label->text().toStdString());
        return result;
    }
    bool shows(const std::string& text) { return std::ranges::count(texts(), text) > 0; }
    // The titles of the shown page's sections and disclosure groups, top to bottom and, beside each
    // other, left to right.
    std::vector<std::string> sectionTitles()
    {
        QWidget* const page = workspace().shownPage();
        std::vector<std::pair<QPoint, std::string>> placed;
        const auto place = [&](QWidget* part, const QString& title) {
            const QPoint at = part->mapTo(page, QPoint());
            placed.emplace_back(QPoint(at.x(), at.y()), title.toStdString());
        };
        const auto insideSection = [&](QWidget* widget) {
            for (auto* up = widget->parentWidget(); up && up != page; up = up->parentWidget())
                if (qobject_cast<InsightSection*>(up))
                    return true;
            return false;
        };
        for (auto* section : page->findChildren<InsightSection*>())
            if (!insideSection(section))
                // The title is the section's first label.
                place(section, section->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).front()->text());
        for (auto* toggle : page->findChildren<DisclosureButton*>())
            if (!insideSection(toggle))
                place(toggle, toggle->text());
        std::ranges::sort(placed, [](const auto& a, const auto& b) {
            return std::pair(a.first.y(), a.first.x()) < std::pair(b.first.y(), b.first.x());
        });
        std::vector<std::string> titles;
        for (const auto& [at, title] : placed)
            titles.push_back(title);
        return titles;
    }
    void showPage(const std::string& key)
    {
        m_defaults->set(ModelsWorkspace::kPageKey, { key });
        drainEvents();
    }

    LoopWorkers m_workers;
    std::filesystem::path m_home;
    std::unique_ptr<LocalUsageStore> m_local;
    std::unique_ptr<ModelsWorkspace> m_workspace;
    std::string m_savedName;
};

TEST_F(ModelsWorkspaceTest, SummaryListsEveryProviderAndTheLocalActivityOfTheCodexLedger)
{
    auto& page = workspace();
    EXPECT_FALSE(page.shownKind());
    for (const auto& kind : kAllKinds)
        EXPECT_TRUE(shows(ModelKind { kind }.displayName())) << kind;
    EXPECT_EQ(page.shownPage()->findChildren<QWidget*>(QStringLiteral("providerDivider")).size(), 4);
    EXPECT_TRUE(shows("Models"));
    EXPECT_TRUE(shows("Weekly · 77%")) << "Codex at the last reading of its third week";
    EXPECT_TRUE(shows("Weekly · 12% (last)")) << "Gemini's updates are off";
    EXPECT_TRUE(shows("5-hour 10%")) << "a fresh reading without three past cycles names its five-hour use";

    // The title, the provider table, and then the local activity and the coming resets: nothing else.
    EXPECT_EQ(sectionTitles(), (std::vector<std::string> { "Local activity by day", "Coming up" }));
    std::vector<QWidget*> parts;
    for (int index = 0; index < page.shownPage()->layout()->count(); ++index)
        if (auto* part = page.shownPage()->layout()->itemAt(index)->widget())
            parts.push_back(part);
    ASSERT_EQ(parts.size(), 3u);
    ASSERT_TRUE(qobject_cast<QLabel*>(parts[0]));
    EXPECT_EQ(qobject_cast<QLabel*>(parts[0])->text(), "Models");
    EXPECT_EQ(parts[1]->objectName(), "providerTable");
    EXPECT_EQ(parts[2]->findChildren<InsightSection*>().size(), 2);

    // Every provider's coming resets, beside the local activity on this wide page.
    EXPECT_TRUE(shows("Coming up"));
    EXPECT_TRUE(shows("Codex 5-hour window resets")) << "the five-hour window resets in an hour";
    EXPECT_TRUE(shows("in 1 h 0 min"));
    EXPECT_GE(page.shownPage()->findChildren<QWidget*>(QStringLiteral("comingUpDivider")).size(), 4);

    const auto charts = page.shownPage()->findChildren<ChartView*>();
    ASSERT_EQ(charts.size(), 1u);
    const auto& bars = charts.front()->content().series;
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars.front().name, "Codex");
    EXPECT_EQ(bars.front().points.size(), 30u);
    EXPECT_GT(bars.front().points.back().y, 0);

    // A click on the Gemini row opens its page and keeps the choice.
    QWidget* gemini = nullptr;
    for (auto* widget : page.shownPage()->findChildren<QWidget*>())
        if (widget->accessibleName() == QStringLiteral("Gemini"))
            gemini = widget;
    ASSERT_NE(gemini, nullptr);
    QTest::mouseClick(gemini, Qt::LeftButton, {}, QPoint(5, 5));
    drainEvents();
    EXPECT_EQ(m_defaults->text(ModelsWorkspace::kPageKey), "gemini");
    EXPECT_EQ(page.shownKind(), ModelKind::gemini());
}

// The desktop turning dark or light while the summary is shown: the provider table with its bars
// and dividers, the local activity and the coming resets take the new appearance's colours at once,
// as a summary built in it.
TEST_F(ModelsWorkspaceTest, ALiveAppearanceSwitchRedrawsTheSummaryAsAFreshSummary)
{
    const auto context = workspace().context();
    // The Codex ledger alone, and read for both tools: two series of bars and their legend.
    const ModelsSummaryPage::LedgerOf codex = [this](LocalUsageTool tool) { return local().hourIndex(tool).get(); };
    const ModelsSummaryPage::LedgerOf both
        = [this](LocalUsageTool) { return local().hourIndex(LocalUsageTool::codex).get(); };
    for (const auto& [name, ledger] : { std::pair("codex", codex), { "both tools", both } })
        for (const Appearance to : { Appearance::dark, Appearance::light }) {
            SCOPED_TRACE(std::string(name) + (to == Appearance::dark ? " to dark" : " to light"));
            const auto build = [&] { return std::unique_ptr<QWidget>(ModelsSummaryPage::build(context, ledger, {})); };
            EXPECT_EQ(
                ChartPixels::pixelsUnlikeFresh(to, { 1200, 760 }, build, "models summary " + std::string(name)), 0);
        }
}

// Each provider row is a button: it takes the keyboard focus, a screen reader hears a button, and
// Space or Return opens the provider's page.
TEST_F(ModelsWorkspaceTest, ProviderRowsAreButtonsTheKeyboardOpens)
{
    for (const auto& [name, key, kind] : { std::tuple("Gemini", Qt::Key_Space, "gemini"),
             std::tuple("Codex", Qt::Key_Return, "codex"), std::tuple("Claude", Qt::Key_Enter, "claude") }) {
        SCOPED_TRACE(name);
        showPage("all");
        QWidget* row = nullptr;
        for (auto* widget : workspace().shownPage()->findChildren<QWidget*>())
            if (widget->accessibleName() == QString::fromUtf8(name)
                && widget->parentWidget()->objectName() == QLatin1String("providerTable"))
                row = widget;
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->focusPolicy() & Qt::TabFocus);
        auto* accessible = QAccessible::queryAccessibleInterface(row);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Button);
        QTest::keyClick(row, key);
        drainEvents();
        EXPECT_EQ(m_defaults->text(ModelsWorkspace::kPageKey), kind);
    }
}

// On a narrow page the verdict's second line keeps to two lines, the second ending in "…"; the
// provider's mark is a circle 8 points across, light and dark, at 1x and 2x.
TEST_F(ModelsWorkspaceTest, ProviderRowsCapTheirStatusAtTwoLinesAndMarkTheProviderWithACircle)
{
    auto& page = workspace();
    page.resize(560, 900);
    drainEvents();
    page.redraw();
    drainEvents();
    const auto context = page.context();
    const auto gemini = std::ranges::find(context.all, ModelKind::gemini(), &ModelInsights::kind);
    ASSERT_NE(gemini, context.all.end());
    const std::string status = ModelsSummaryPage::row(*gemini, context).secondLine;
    ASSERT_GT(status.size(), 20u) << "the stale reading's status sentence";
    QWidget* row = nullptr;
    for (auto* widget : page.shownPage()->findChildren<QWidget*>())
        if (widget->accessibleName() == QStringLiteral("Gemini"))
            row = widget;
    ASSERT_NE(row, nullptr);
    QLabel* second = nullptr;
    QLabel* name = nullptr;
    for (auto* label : row->findChildren<QLabel*>()) {
        const auto* capped = qobject_cast<LineCappedLabel*>(label);
        if ((capped ? capped->fullText() : label->text()).toStdString() == status)
            second = label;
        if (label->text() == QStringLiteral("Gemini"))
            name = label;
    }
    ASSERT_NE(second, nullptr);
    ASSERT_NE(name, nullptr);
    const int lines = second->text().count(QLatin1Char('\n')) + 1;
    EXPECT_EQ(lines, 2) << second->text().toStdString() << " at " << second->width();
    EXPECT_TRUE(second->text().endsWith(QStringLiteral("…"))) << second->text().toStdString();
    EXPECT_LE(second->height(), 2 * second->fontMetrics().lineSpacing() + 2);

    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        // The look's own variant: the mark follows a change of appearance.
        const QColor color = MeterChartStyle::providerColor("gemini").resolve(look.appearance);
        const QImage image = ChartPixels::render(*row, look.ratio);
        ChartPixels::keep(image, "summary-provider-row " + look.name());
        const QColor window = ChartPixels::background(look.appearance);
        // Everything drawn left of the name is the mark.
        const int left = name->mapTo(row, QPoint()).x();
        const QRect mark
            = ChartPixels::inkBounds(image, QRect(0, 0, int(left * look.ratio), image.height()), window, 40);
        EXPECT_EQ(mark.size(), QSize(8, 8) * int(look.ratio));
        const QColor centre = image.pixelColor(mark.center());
        EXPECT_NEAR(centre.red(), color.red(), 3);
        EXPECT_NEAR(centre.green(), color.green(), 3);
        EXPECT_NEAR(centre.blue(), color.blue(), 3);
        // Round: the corners of its square are left bare.
        EXPECT_FALSE(ChartPixels::inked(image, mark.topLeft(), window, 40));
        EXPECT_FALSE(ChartPixels::inked(image, mark.bottomRight(), window, 40));
        // Centred on the name's line.
        const double nameMiddle = (name->mapTo(row, QPoint()).y() + name->height() / 2.0) * look.ratio;
        EXPECT_NEAR((mark.top() + mark.bottom() + 1) / 2.0, nameMiddle, 1.5 * look.ratio);
    }
}

TEST_F(ModelsWorkspaceTest, ProviderPagesShowTheSectionsOfTheirKind)
{
    workspace();
    const std::string details = "Reading details and service status";
    const std::vector<std::string> charted { "This weekly cycle", "When you use it", "Coming up", "Past cycles" };
    const auto with = [](std::vector<std::string> titles, const std::vector<std::string>& more) {
        titles.insert(titles.end(), more.begin(), more.end());
        return titles;
    };
    struct Case {
        std::string kind;
        std::vector<std::string> titles; // on this wide page "Coming up" stands beside the usage timing
        bool ledger, prompt;
    };
    for (const auto& c : std::vector<Case> { { "codex", with(charted, { "Where it went", details }), true, false },
             { "claude", with(charted, { "Where it went", details }), false, true },
             { "claude.team", with(charted, { details }), false, false },
             { "gemini", { "This weekly cycle", "Coming up", details }, false, false } }) {
        showPage(c.kind);
        ASSERT_EQ(workspace().shownKind(), ModelKind { c.kind });
        EXPECT_TRUE(shows(ModelKind { c.kind }.displayName())) << c.kind;
        EXPECT_EQ(sectionTitles(), c.titles) << c.kind;
        const bool timing = std::ranges::count(c.titles, "When you use it") > 0;
        EXPECT_EQ(shows("This computer · last 30 days"), c.ledger) << c.kind;
        EXPECT_EQ(shows("Allowance readings · last 30 days"), timing && !c.ledger) << c.kind;
        EXPECT_EQ(shows("Tokens per day"), c.ledger) << c.kind;
        EXPECT_TRUE(shows("All providers")) << c.kind;
        EXPECT_EQ(shows("Projects, sessions and models"), c.prompt) << c.kind << ": no folder granted";
        const auto heatmaps = workspace().shownPage()->findChildren<ModelUsageHeatmap*>();
        EXPECT_EQ(heatmaps.size(), timing ? 1u : 0u) << c.kind;
    }

    // The Codex cycle chart: the current week's line and the previous week's, the projection.
    showPage("codex");
    const auto cycles = workspace().shownPage()->findChildren<CycleChartView*>();
    ASSERT_EQ(cycles.size(), 1u);
    const auto& chart = cycles.front()->chart();
    ASSERT_TRUE(chart.insights.current);
    EXPECT_FALSE(chart.insights.past.empty());
    const auto points = chart.points();
    EXPECT_TRUE(std::ranges::any_of(points, &ModelCycleChart::Point::current));
    EXPECT_TRUE(std::ranges::any_of(points, [](const auto& point) { return !point.current; }));
}

TEST_F(ModelsWorkspaceTest, WhereItWentFollowsTheStoredBreakdownPeriodAndOpenRows)
{
    showPage("codex");
    EXPECT_TRUE(shows("Project folder"));
    EXPECT_TRUE(shows("api"));
    EXPECT_TRUE(shows("web"));
    m_defaults->set(ModelWhereItWent::kTabKey, { std::string("models") });
    drainEvents();
    EXPECT_TRUE(shows("Model"));
    EXPECT_FALSE(shows("Project folder"));
    EXPECT_TRUE(shows("gpt-6-mini"));
    // A stored period far beyond ten years reads as ten years: the whole ledger, no overflow.
    m_defaults->set(ModelWhereItWent::kDaysKey, { 1e300 });
    m_defaults->set(ModelWhereItWent::kTabKey, { std::string("projects") });
    drainEvents();
    EXPECT_TRUE(shows("api"));

    // Opening a project lists its sessions under it, and it stays open across redraws.
    QPushButton* row = nullptr;
    for (auto* button : workspace().shownPage()->findChildren<QPushButton*>(QStringLiteral("whereItWentRow")))
        if (button->accessibleName() == QStringLiteral("api"))
            row = button;
    ASSERT_NE(row, nullptr);
    const auto before = texts().size();
    row->click();
    drainEvents();
    EXPECT_GT(texts().size(), before);
    EXPECT_TRUE(std::ranges::any_of(
        texts(), [](const std::string& text) { return text.find(" turns · ") != std::string::npos; }));
    workspace().redraw();
    EXPECT_TRUE(std::ranges::any_of(
        texts(), [](const std::string& text) { return text.find(" turns · ") != std::string::npos; }));
}

TEST_F(ModelsWorkspaceTest, ReadingDetailsStayOpenAcrossRedrawsAndStartClosedOnAPageBuiltAnew)
{
    auto& page = workspace();
    showPage("claude.team");
    // The reading details stay open, on their segment, across the workspace's redraws.
    auto details = page.shownPage()->findChildren<ModelReadingDetailsView*>();
    ASSERT_EQ(details.size(), 1u);
    EXPECT_FALSE(details.front()->isVisibleTo(page.shownPage()));
    for (auto* toggle : page.shownPage()->findChildren<DisclosureButton*>())
        if (toggle->text().startsWith(QStringLiteral("Reading details and service status")))
            toggle->click();
    details.front()->picker()->button("readings")->click();
    page.redraw();
    details = page.shownPage()->findChildren<ModelReadingDetailsView*>();
    ASSERT_EQ(details.size(), 1u);
    EXPECT_TRUE(details.front()->isVisibleTo(page.shownPage()));
    ASSERT_NE(details.front()->table(), nullptr);
    EXPECT_GT(details.front()->table()->rowCount(), 0);
    EXPECT_EQ(details.front()->picker()->current(), "readings");

    // A page built anew, after another provider's, starts with its details closed on their first segment.
    showPage("codex");
    showPage("claude.team");
    details = page.shownPage()->findChildren<ModelReadingDetailsView*>();
    ASSERT_EQ(details.size(), 1u);
    EXPECT_FALSE(details.front()->isVisibleTo(page.shownPage()));
    EXPECT_EQ(details.front()->picker()->current(), "current");
}

TEST_F(ModelsWorkspaceTest, ExportWritesThePageRowsAndActionsFollowTheStores)
{
    auto& page = workspace();
    auto actions = page.actions();
    EXPECT_TRUE(actions.windowCanExport());
    EXPECT_TRUE(actions.windowCanRefresh());

    page.exportCSV();
    EXPECT_EQ(m_savedName, "Model-Allowances.csv");
    const auto summaryRows = AllowanceCsv::rows(asVector(store().detailed()), std::nullopt).size();
    std::ifstream summary(root() / m_savedName);
    EXPECT_EQ(std::size_t(std::count(std::istreambuf_iterator<char>(summary), {}, '\n')), summaryRows);

    showPage("claude.team");
    page.exportCSV();
    EXPECT_EQ(m_savedName, "Claude · Team-Allowances.csv");
    std::ifstream team(root() / m_savedName);
    std::string line;
    std::getline(team, line);
    int rows = 0;
    while (std::getline(team, line)) {
        EXPECT_TRUE(line.starts_with("\"Claude · Team\",")) << line;
        ++rows;
    }
    EXPECT_GT(rows, 0);

    auto settings = model().state().settings;
    settings.models.collect = false;
    model().setSettings(settings);
    actions = page.actions();
    EXPECT_FALSE(actions.windowCanRefresh());
    EXPECT_TRUE(actions.windowCanExport());
}

TEST_F(ModelsWorkspaceTest, AKeyOfAGoneAccountShowsTheSummaryAndIsResetOnAppearing)
{
    m_defaults->set(ModelsWorkspace::kPageKey, { std::string("claude.gone") });
    auto& page = workspace();
    EXPECT_FALSE(page.shownKind());
    EXPECT_TRUE(shows("Models"));
    EXPECT_EQ(m_defaults->text(ModelsWorkspace::kPageKey), "all");
}

TEST_F(ModelsWorkspaceTest, CardsStandInARowOnWidePagesAndTheRedrawFollowsTheWidth)
{
    showPage("codex");
    auto& page = workspace();
    for (const auto& [width, row] : std::vector<std::pair<int, bool>> { { 640, false }, { 1000, true } }) {
        page.resize(width, 900);
        drainEvents();
        EXPECT_EQ(page.context().width >= 760, row) << width;
        const auto cards = page.shownPage()->findChildren<InsightCard*>();
        ASSERT_GE(cards.size(), 2) << width;
        EXPECT_EQ(cards[0]->parentWidget()->layout()->inherits("QHBoxLayout"), row) << width;
    }
}

// A workspace made into a window already on screen (the window's pages are made again on a live
// appearance switch) is built before it is placed, at a width of its own. The window may be drawn as
// soon as the page is placed, before the event loop turns again (the window system's update came
// first in the program): every paint of the page shows its cards as the width they are drawn at
// has them, in a row or one above the other.
TEST_F(ModelsWorkspaceTest, APageMadeInAShownWindowIsDrawnAtTheWidthItIsPlacedAt)
{
    local();
    showPage("codex");
    for (const auto& [width, row] : std::vector<std::pair<int, bool>> { { 1200, true }, { 640, false } }) {
        SCOPED_TRACE(width);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(width, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Each paint of a card: whether the cards stood in a row then.
        struct PaintWatch : QObject {
            std::vector<bool> rows;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (auto* card = qobject_cast<InsightCard*>(watched); card && event->type() == QEvent::Paint)
                    rows.push_back(card->parentWidget()->layout()->inherits("QHBoxLayout"));
                return false;
            }
        } watch;
        qApp->installEventFilter(&watch);
        auto* made = new ModelsWorkspace(services());
        layout->addWidget(made);
        layout->activate();
        made->show();
        // Drawn now, as the window's update does when it comes before the next turn.
        window.grab();
        drainEvents();
        qApp->removeEventFilter(&watch);
        ASSERT_FALSE(watch.rows.empty()) << "no card was drawn";
        EXPECT_EQ(std::ranges::count(watch.rows, !row), 0) << "of " << watch.rows.size() << " paints of a card";
        EXPECT_EQ(made->context().width >= ModelPageContext::kCardRowWidth, row);
    }
}

// Every provider's page beside the widest sidebar of the narrowest window, and beside the usual
// one, light and dark: nothing scrolls sideways and every part lies within the visible width. The
// Codex page has its log folder, so "Where it went" carries its two pickers in its header.
TEST_F(ModelsWorkspaceTest, TheNarrowestProviderPagesFitTheirWidth)
{
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const ChartPixels::AppearanceScope scope(appearance);
        m_workspace.reset();
        for (const int width : { 570, 620 })
            for (const std::string kind : { "codex", "claude", "gemini" }) {
                const std::string look
                    = kind + " " + std::to_string(width) + (appearance == Appearance::dark ? " dark" : " light");
                SCOPED_TRACE(look);
                showPage(kind);
                auto& page = workspace();
                page.resize(width, 900);
                drainEvents();
                ChartPixels::keep(ChartPixels::render(page, 1), "models-page-narrow " + look);
                EXPECT_EQ(page.horizontalScrollBar()->maximum(), 0);
                EXPECT_LE(page.widget()->width(), page.viewport()->width());
                QWidget* viewport = page.viewport();
                for (auto* child : page.widget()->findChildren<QWidget*>()) {
                    if (!child->isVisibleTo(&page) || child->width() == 0)
                        continue;
                    const QRect placed(child->mapTo(viewport, QPoint(0, 0)), child->size());
                    EXPECT_GE(placed.left(), 0) << child->metaObject()->className();
                    EXPECT_LE(placed.right(), viewport->width() - 1)
                        << child->metaObject()->className() << " " << child->objectName().toStdString() << " "
                        << (qobject_cast<QLabel*>(child) ? qobject_cast<QLabel*>(child)->text().toStdString() : "")
                        << " " << placed.right() << " of " << viewport->width();
                }
                // The pickers of "Where it went" narrow with the page, each segment's title still whole.
                for (auto* picker : page.widget()->findChildren<SegmentedPicker*>()) {
                    if (picker->accessibleName() != QStringLiteral("Breakdown"))
                        continue;
                    QWidget* pair = picker->parentWidget();
                    const QImage drawn = ChartPixels::render(*pair, 2);
                    ChartPixels::keep(drawn, "models-page-narrow pickers " + look);
                    EXPECT_EQ(cutTitles(drawn, 2, *pair), std::vector<std::string> {});
                }
            }
    }
}

TEST_F(ModelsWorkspaceTest, RedrawsOfTheSameProviderShowNewFiguresAndSectionsThatCameOrWent)
{
    showPage("codex");
    auto& page = workspace();
    QWidget* const shownPage = page.shownPage();
    const auto cycles = shownPage->findChildren<CycleChartView*>();
    ASSERT_EQ(cycles.size(), 1u);
    const QPointer<CycleChartView> cycle = cycles.front();
    ASSERT_TRUE(cycle->chart().insights.current);
    const auto readings = cycle->chart().insights.current->samples.size();
    const Date reset = cycle->chart().insights.current->reset;
    const auto count = [&](const std::string& text) { return std::ranges::count(texts(), text); };
    EXPECT_EQ(count("90%"), 0);
    const auto legend = cycle->chart().legend();
    const QPointer<QWidget> comingUp = shownPage->findChild<QWidget*>(QStringLiteral("comingUpList"));
    ASSERT_FALSE(comingUp.isNull());
    const auto comingUpTexts = [&] {
        QStringList shown;
        for (const auto* label : comingUp->findChildren<QLabel*>())
            shown << label->text();
        return shown;
    };
    const QStringList comingUpBefore = comingUpTexts();
    const auto cardsBefore = shownPage->findChildren<InsightCard*>();
    ASSERT_FALSE(cardsBefore.empty());
    const QPointer<InsightCard> weeklyCap = cardsBefore.front();
    const InsightAnswer weeklyCapBefore = weeklyCap->answer();
    ASSERT_EQ(weeklyCapBefore.question, "Weekly cap");

    // A new reading: the page and its chart are kept and show it, and so do the texts.
    m_clock.advance(Seconds(3600));
    publish("codex", reading({ window("7 days", 90, reset), window("5 hours", 10, now() + Seconds(3600)) }, 0));
    drainEvents();
    EXPECT_EQ(page.shownPage(), shownPage);
    ASSERT_FALSE(cycle.isNull()) << "the weekly cycle chart is updated in place";
    EXPECT_EQ(cycle->chart().insights.current->samples.size(), readings + 1);
    EXPECT_EQ(cycle->chart().insights.current->samples.back().used, 90);
    // The projection in the legend moved with it, and the legend shows it alone.
    const auto newLegend = cycle->chart().legend();
    ASSERT_NE(newLegend, legend);
    for (const auto& swatch : newLegend)
        EXPECT_EQ(count(swatch.label), 1) << swatch.label;
    for (const auto& swatch : legend) {
        const bool gone = std::ranges::find(newLegend, swatch) == newLegend.end();
        EXPECT_EQ(count(swatch.label), gone ? 0 : 1) << swatch.label;
    }
    EXPECT_TRUE(
        std::ranges::any_of(texts(), [](const std::string& text) { return text.find("90%") != std::string::npos; }));
    // The cards answer the same questions: the weekly cap's card shows its new answer.
    ASSERT_FALSE(weeklyCap.isNull()) << "a card is kept while its question is asked";
    EXPECT_EQ(weeklyCap->answer().question, "Weekly cap");
    EXPECT_NE(weeklyCap->answer(), weeklyCapBefore);
    // An hour later the coming resets' times and countdowns are new, in the same list.
    ASSERT_FALSE(comingUp.isNull()) << "the coming resets are updated in place";
    EXPECT_NE(comingUpTexts(), comingUpBefore);

    // Without the log the section asks for the folder and the heat map reads the allowance; with it
    // again the tables and the daily bars come back, each section once.
    local().stopReading(LocalUsageTool::codex);
    drainEvents();
    EXPECT_TRUE(shows("Projects, sessions and models"));
    EXPECT_FALSE(shows("Project folder"));
    EXPECT_FALSE(shows("Tokens per day"));
    EXPECT_TRUE(shows("Allowance readings · last 30 days"));
    local().grantFolder(LocalUsageTool::codex, m_home / ".codex" / "sessions");
    EXPECT_TRUE(pumpUntil([&] { return local().scanning().empty(); }));
    drainEvents();
    EXPECT_FALSE(shows("Projects, sessions and models"));
    EXPECT_EQ(count("Project folder"), 1);
    EXPECT_EQ(count("Tokens per day"), 1);
    EXPECT_EQ(count("Where it went"), 1);
    EXPECT_EQ(count("When you use it"), 1);
    EXPECT_EQ(page.shownPage()->findChildren<ModelUsageHeatmap*>().size(), 1u);
    EXPECT_EQ(page.shownPage(), shownPage);

    // Another provider gets its own page.
    showPage("gemini");
    EXPECT_NE(page.shownPage(), shownPage);
    EXPECT_FALSE(shows("Where it went"));
}

// The reading details open and their toggle focused: 24 new readings later the foot is the same
// widgets, the focus is kept, and the details read the newest reading.
TEST_F(ModelsWorkspaceTest, NewReadingsUpdateTheProviderFootInPlaceAndKeepTheFocus)
{
    showPage("codex");
    auto& page = workspace();
    const auto details = page.shownPage()->findChildren<ModelReadingDetailsView*>();
    ASSERT_EQ(details.size(), 1u);
    QPointer<QWidget> foot = details.front();
    while (foot->parentWidget() != page.shownPage())
        foot = foot->parentWidget();
    const auto cycles = page.shownPage()->findChildren<CycleChartView*>();
    ASSERT_EQ(cycles.size(), 1u);
    ASSERT_TRUE(cycles.front()->chart().insights.current);
    const Date reset = cycles.front()->chart().insights.current->reset;
    // The five-hour window of the last reading resets in an hour, the readings keep to that hour.
    const Date fiveHourReset = now() + Seconds(3600);

    const auto toggles = foot->findChildren<DisclosureButton*>();
    ASSERT_EQ(toggles.size(), 1u);
    const QPointer<DisclosureButton> toggle = toggles.front();
    toggle->click();
    toggle->setFocus();
    ASSERT_EQ(page.focusWidget(), toggle.data());
    std::vector<QPointer<QWidget>> kept { foot };
    for (auto* widget : foot->findChildren<QWidget*>())
        kept.emplace_back(widget);
    for (int step = 0; step < 24; ++step) {
        m_clock.advance(Seconds(120));
        publish(
            "codex", reading({ window("7 days", 76 + step, reset), window("5 hours", 10 + step, fiveHourReset) }, 0));
        drainEvents();
    }
    // The rest of the page may change (the cycle legend gains its cap entry); the foot stays whole.
    EXPECT_TRUE(std::ranges::none_of(kept, [](const QPointer<QWidget>& widget) { return widget.isNull(); }));
    ASSERT_FALSE(foot.isNull() || toggle.isNull()) << "the foot is kept";
    EXPECT_EQ(foot->findChildren<QWidget*>().size() + 1, kept.size());
    EXPECT_EQ(page.focusWidget(), toggle.data());
    EXPECT_TRUE(std::ranges::any_of(texts(), [](const std::string& text) { return text.starts_with("99.0% used"); }))
        << "the reading details' current limits";
}

// The summary's provider rows.
std::map<std::string, QPointer<QWidget>> summaryRows(QWidget& page)
{
    std::map<std::string, QPointer<QWidget>> rows;
    for (auto* widget : page.findChildren<QWidget*>())
        for (const auto& kind : kAllKinds)
            if (widget->accessibleName() == QString::fromStdString(ModelKind { kind }.displayName()))
                rows[kind] = widget;
    return rows;
}

// Each provider row ends in a drawn chevron pointing right, after the reset text, light and dark at
// 1x and 2x, and readable on the table's panel (3:1, as a symbol needs).
TEST_F(ModelsWorkspaceTest, ProviderRowsEndInAReadableChevron)
{
    auto& page = workspace();
    page.resize(1200, 900);
    drainEvents();
    auto* table = page.shownPage()->findChild<QWidget*>(QStringLiteral("providerTable"));
    ASSERT_NE(table, nullptr);
    for (const auto* label : table->findChildren<QLabel*>())
        EXPECT_NE(label->text(), QStringLiteral("›")) << "a glyph";
    const auto chevrons = table->findChildren<QWidget*>(QStringLiteral("providerChevron"));
    ASSERT_EQ(chevrons.size(), qsizetype(summaryRows(*page.shownPage()).size()));
    const QWidget& chevron = *chevrons.front();
    QWidget* const row = chevron.parentWidget();
    for (const auto* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != &chevron && child->isVisible()) {
            EXPECT_LE(child->geometry().right(), chevron.geometry().left()) << "the row's last part";
        }
    }
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        const QImage image = ChartPixels::render(*table, look.ratio);
        ChartPixels::keep(image, "summary-provider-table " + look.name());
        const QRect box(chevron.mapTo(table, QPoint()) * look.ratio, chevron.size() * look.ratio);
        // The panel under the chevron, from the corner of its box.
        const QColor panel = image.pixelColor(box.topLeft());
        const QRect ink = ChartPixels::inkBounds(image, box, panel, 12);
        ASSERT_FALSE(ink.isEmpty()) << "nothing drawn";
        EXPECT_GE(ink.height(), int(6 * look.ratio)) << "a symbol of the caption's size";
        EXPECT_GT(ink.height(), ink.width()) << "pointing right";
        std::optional<QPoint> tip;
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x)
                if (ChartPixels::inked(image, { x, y }, panel, 12) && (!tip || x > tip->x()))
                    tip = QPoint(x, y);
        ASSERT_TRUE(tip);
        EXPECT_NEAR(tip->y(), ink.center().y(), ink.height() / 4.0 + 1) << "its point in the middle";
        // Offscreen, a widget draws its symbol at its screen's ratio of 1 and the 2x image scales
        // that up, softening it: the colour is measured where the drawing is exact.
        if (look.ratio > 1)
            continue;
        const QColor strongest = ChartPixels::strongestInk(image, ink, panel);
        EXPECT_GE(contrastRatio(strongest, panel), 3.0)
            << strongest.name().toStdString() << " on " << panel.name().toStdString();
    }
}

// Scrolled down with the local activity's explanation open and focused, the summary takes 100 new
// readings: the same widgets show the new figures and the place is kept. A provider that goes or
// comes changes only its own row.
TEST_F(ModelsWorkspaceTest, NewReadingsUpdateTheSummaryInPlaceAndKeepTheUsersPlace)
{
    auto& page = workspace();
    page.resize(1200, 400);
    drainEvents();
    QWidget* const summary = page.shownPage();
    const auto rows = summaryRows(*summary);
    ASSERT_EQ(rows.size(), kAllKinds.size());
    const auto charts = summary->findChildren<ChartView*>();
    ASSERT_EQ(charts.size(), 1);
    const QPointer<ChartView> chart = charts.front();
    const auto infos = summary->findChildren<InsightInfoButton*>();
    ASSERT_EQ(infos.size(), 1) << "only the local activity explains itself";
    const QPointer<InsightInfoButton> info = infos.front();
    info->click();
    ASSERT_TRUE(info->isShown());
    info->setFocus();
    ASSERT_EQ(page.focusWidget(), info.data());
    ASSERT_GE(page.verticalScrollBar()->maximum(), 150);
    page.verticalScrollBar()->setValue(150);
    const auto widgets = page.findChildren<QWidget*>().size();

    const auto place = [&](const std::string& when) {
        EXPECT_EQ(page.shownPage(), summary) << when;
        EXPECT_EQ(page.verticalScrollBar()->value(), 150) << when;
        EXPECT_FALSE(info.isNull()) << when;
        EXPECT_TRUE(info && info->isShown()) << when;
        EXPECT_FALSE(chart.isNull()) << when;
        EXPECT_EQ(page.focusWidget(), info.data()) << when;
    };
    const Date reset = now() + Seconds(3 * kDaySeconds);
    for (int step = 0; step < 100; ++step) {
        m_clock.advance(Seconds(180));
        // Every account read with the same windows: the figures change, the lists keep their rows.
        for (const std::string kind : { "codex", "claude", "claude.team", "claude.lab" }) {
            const double used = kind == "codex" ? 30 + step % 60 : 20 + step % 50;
            publish(kind,
                reading({ window("7 days", used, reset), window("5 hours", step % 40, now() + Seconds(3600)) }, 0));
        }
        drainEvents();
    }
    EXPECT_EQ(page.findChildren<QWidget*>().size(), widgets);
    EXPECT_EQ(summaryRows(*page.shownPage()), rows);
    place("after 100 readings");
    // Codex's last reading (99 % 60 + 30 = 69 %) is what its row shows.
    EXPECT_TRUE(shows("Weekly · 69%"));

    // A further account goes: its row goes, the rest and the place stay.
    ModelKind::setClaudeAccounts({ { "team", "team", std::nullopt } });
    page.redraw();
    drainEvents();
    auto after = summaryRows(*page.shownPage());
    EXPECT_FALSE(after.contains("claude.lab"));
    EXPECT_TRUE(rows.at("claude.lab").isNull());
    for (const auto& kind : { "claude", "claude.team", "codex", "gemini" })
        EXPECT_EQ(after[kind], rows.at(kind)) << kind;
    EXPECT_EQ(page.shownPage()->findChildren<QWidget*>(QStringLiteral("providerDivider")).size(), 3);
    place("an account gone");
    // It comes back in its place, between the other accounts and Gemini.
    ModelKind::setClaudeAccounts({ { "team", "team", std::nullopt }, { "lab", "lab", std::nullopt } });
    page.redraw();
    drainEvents();
    after = summaryRows(*page.shownPage());
    ASSERT_TRUE(after.contains("claude.lab"));
    EXPECT_EQ(after["codex"], rows.at("codex"));
    EXPECT_EQ(page.findChildren<QWidget*>().size(), widgets);
    EXPECT_LT(after["claude.team"]->y(), after["claude.lab"]->y());
    EXPECT_LT(after["claude.lab"]->y(), after["gemini"]->y());
    place("an account back");

    // Narrower, the coming resets go under the local activity; wider again, beside it: the same sections.
    const auto sections = page.shownPage()->findChildren<InsightSection*>();
    ASSERT_EQ(sections.size(), 2) << "the local activity and the coming resets";
    const std::vector<QPointer<InsightSection>> kept(sections.begin(), sections.end());
    for (const auto& [width, beside] : std::vector<std::pair<int, bool>> { { 700, false }, { 1200, true } }) {
        page.resize(width, 400);
        drainEvents();
        ASSERT_FALSE(kept[0].isNull() || kept[1].isNull()) << width;
        EXPECT_EQ(kept[1]->y() == kept[0]->y(), beside) << width;
        EXPECT_EQ(kept[1]->y() > kept[0]->y(), !beside) << width;
        EXPECT_TRUE(info->isShown()) << width;
        EXPECT_EQ(page.focusWidget(), info.data()) << width;
    }
}

// The desktop turning dark or light while a provider's page is shown: its weekly cycle, the heat
// map, the daily bars and the past cycles' bars take the new appearance's colours at once, as a page
// built then draws them, not at the next minute's redraw.
TEST_F(ModelsWorkspaceTest, ALiveAppearanceSwitchRedrawsTheProviderPageAsAFreshPage)
{
    local();
    showPage("codex");
    const QSize size(1200, 2600);
    // Drawn at its size and settled before the switch: a redraw still to come would hide the fault.
    const auto page = [&] {
        auto made = std::make_unique<ModelsWorkspace>(services());
        made->setAttribute(Qt::WA_DontShowOnScreen);
        made->resize(size);
        made->show();
        drainEvents();
        return made;
    };
    for (const Appearance to : { Appearance::dark, Appearance::light }) {
        const std::string name = std::string("codex page") + (to == Appearance::dark ? " to dark" : " to light");
        SCOPED_TRACE(name);
        EXPECT_EQ(ChartPixels::pixelsUnlikeFresh(to, size, page, name), 0);
    }
}

} // namespace
} // namespace tallyvane
