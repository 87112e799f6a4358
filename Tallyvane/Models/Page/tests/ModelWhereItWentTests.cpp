// The "Where it went" content over a hand-made ledger: shares, sessions, the mix and the week note.
#include <optional>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/ColourContrast.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Kit/ReadableAccent.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Models/Page/LegendSwatch.h"
#include "Tallyvane/Models/Page/ModelWhereItWent.h"
#include "Tallyvane/Models/Page/ModelWhereItWentSection.h"
#include "Tallyvane/Models/Page/tests/ModelPageTestSupport.h"
#include "Tallyvane/TestSupport/AccessibleTree.h"
#include "Tallyvane/TestSupport/StyledInk.h"

namespace tallyvane {
namespace {

using namespace pagetest;

const Date kNow = dateFromUnixSeconds(kCycleStart + 3 * 86'400 + 12 * kHour);

class WhereItWentTest : public ::testing::Test {
protected:
    // A bucket `hoursAgo` before now.
    void add(double hoursAgo, const std::string& project, const std::string& model, const std::string& session,
        std::int64_t tokens, LocalTokenMix mix = {})
    {
        const std::int64_t hour = hourNumber(kNow) - std::int64_t(hoursAgo);
        ledger.buckets[LocalUsageLedger::bucketKey(hour, project, model, session)]
            = { hour, project, model, session, tokens, mix.cached, mix.fresh, mix.output, 1 };
        auto& entry = ledger.sessions[session];
        entry.id = session;
        entry.project = project;
        entry.start = dateFromUnixSeconds(double(hour) * kHour);
        entry.end = entry.start;
    }
    ModelWhereItWent content(int days = 7)
    {
        index.emplace(ledger);
        ModelWhereItWent where(LocalUsageTool::codex, insights, *index);
        where.days = days;
        return where;
    }

    LocalUsageLedger ledger { LocalUsageTool::codex };
    std::optional<LocalUsageHourIndex> index;
    ModelInsights insights = [] {
        ModelInsights made;
        made.now = kNow;
        made.kind = ModelKind::codex();
        return made;
    }();
};

TEST_F(WhereItWentTest, StoredPeriodIsKeptWithinTenYears)
{
    for (const auto& [stored, days] : std::vector<std::pair<std::optional<double>, int>> {
             { std::nullopt, 7 }, { 30, 30 }, { 14.9, 14 }, { 0, 1 }, { -5, 1 }, { 1e300, 3650 }, { std::nan(""), 7 } })
        EXPECT_EQ(ModelWhereItWent::periodDays(stored), days) << (stored ? *stored : -1);
    // The largest period still starts at a real date, ten years back.
    EXPECT_EQ(content(ModelWhereItWent::periodDays(1e300)).periodStart(), kNow - Seconds(3650 * 86'400.0));
}

TEST_F(WhereItWentTest, ProjectsAreCutAtTwelveWithSharesOfAllAndModelsAreAllListed)
{
    for (int i = 0; i < 15; ++i)
        add(1, "p" + std::to_string(i), "m" + std::to_string(i % 2), "s" + std::to_string(i), 100 * (15 - i));
    add(2, "zero", "codex-auto-review", "z", 0);
    add(24 * 8, "old", "m0", "o", 1'000'000); // outside 7 days
    const auto projects = content().shareRows(true);
    ASSERT_EQ(projects.size(), 12u);
    EXPECT_EQ(projects.front().name, "p0");
    EXPECT_EQ(projects.front().bar, 1.0);
    EXPECT_EQ(projects.front().shareText, "13%") << "1,500 of 12,000";
    EXPECT_DOUBLE_EQ(projects[1].share, 1400.0 / 12000);

    const auto models = content().shareRows(false);
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models.back().name, "codex-auto-review · automatic review");
    EXPECT_EQ(models.back().shareText, "0%");
    EXPECT_EQ(models.back().bar, 0);

    EXPECT_EQ(content(30).shareRows(true).front().name, "old");
    insights.now = kNow + Seconds(20 * 86'400.0);
    EXPECT_TRUE(content().shareRows(true).empty());
}

TEST_F(WhereItWentTest, SessionsOfTheTableAndOfAnOpenProject)
{
    for (int i = 0; i < 13; ++i)
        add(1 + i, i < 9 ? "api" : "web", "m", "s" + std::to_string(i), 1000 + i);
    EXPECT_EQ(content().sessions(12).size(), 12u);
    EXPECT_EQ(content().sessions(12).front().id, "s12");
    const auto api = content().sessions(8, std::string("api"));
    ASSERT_EQ(api.size(), 8u);
    EXPECT_EQ(api.front().id, "s8");
    EXPECT_TRUE(std::ranges::all_of(api, [](const auto& session) { return session.project == "api"; }));
}

// A project folder named with a line feed, an escape sequence and a reversing mark is one line
// with those visible in the table, the largest session's note, and as the project that is opened.
TEST_F(WhereItWentTest, ProjectNamesFromTheLogsShowTheirControls)
{
    add(2, "first\nsecond\x1B[31m\xE2\x80\xAEtxt.exe", "m", "s", 3'400'000);
    const std::string shown = "first\xE2\x90\x8Asecond\xE2\x90\x9B[31m<U+202E>txt.exe";
    const auto where = content();
    const auto rows = where.shareRows(true);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, shown);
    EXPECT_EQ(where.sessions(8, rows[0].name).size(), 1u);
    EXPECT_EQ(where.largestSessionText(), "Largest session: " + shown + " · 3.4M");
}

TEST_F(WhereItWentTest, MixOfThirtyDaysAndAnEmptyMix)
{
    EXPECT_EQ(
        content().mix().legend, (std::vector<std::string> { "Cached context 0%", "New input 0.0%", "Output 0.0%" }));
    add(24 * 20, "api", "m", "s", 3000, { 1200, 1000, 800 });
    const auto mix = content(7).mix();
    EXPECT_EQ(mix.legend, (std::vector<std::string> { "Cached context 40%", "New input 33.3%", "Output 26.7%" }));
}

// The cached share is a whole percent, halves away from zero; the other two are written as C's
// "%.1f" writes them, which rounds a binary half to even (6.25 reads 6.2).
TEST_F(WhereItWentTest, MixLegendTextsAreWrittenAsTheirFormatsWriteThem)
{
    const struct {
        LocalTokenMix mix;
        std::vector<std::string> legend;
    } cases[] = {
        { { 13, 1, 2 }, { "Cached context 81%", "New input 6.2%", "Output 12.5%" } },
        { { 1, 1, 6 }, { "Cached context 13%", "New input 12.5%", "Output 75.0%" } },
        { { 0, 2, 1 }, { "Cached context 0%", "New input 66.7%", "Output 33.3%" } },
        { { 1999, 0, 1 }, { "Cached context 100%", "New input 0.0%", "Output 0.1%" } },
    };
    for (const auto& [mix, legend] : cases) {
        ledger.buckets.clear();
        add(3, "api", "m", "s", mix.total(), mix);
        EXPECT_EQ(content().mix().legend, legend) << legend.front();
    }
}

TEST_F(WhereItWentTest, WeekNoteUsesOnlyTheNewestCycleThatReachedTenPercent)
{
    const double start = unixSeconds(kNow) - 10 * 86'400;
    const auto past = [&](std::vector<double> peaks) {
        std::vector<AllowanceCycleSummary> cycles;
        for (std::size_t i = 0; i < peaks.size(); ++i)
            cycles.push_back(cycle(start - double(peaks.size() - i) * kWeek, { { 1, peaks[i] } }));
        return cycles;
    };
    add(2, "api", "m", "big", 3'400'000);
    // The cycle that peaked at 10 (the newest at or above 10) holds 12,345,670 tokens, 20 days ago.
    add(24 * 20, "api", "m", "old", 12'345'670);
    add(24 * 27, "api", "m", "older", 99'000'000);
    insights.past = past({ 40, 10, 8 });
    auto note = content().largestSessionText();
    ASSERT_TRUE(note);
    EXPECT_EQ(*note, "≈1.2M tokens per 1% of week\nLargest session: api · 3.4M ≈ 3% of a week");
    // Without tokens in that cycle: no per-percent line, although the cycle peaking at 40 would qualify.
    ledger.buckets.erase(LocalUsageLedger::bucketKey(hourNumber(kNow) - 24 * 20, "api", "m", "old"));
    EXPECT_EQ(content().largestSessionText(), "Largest session: api · 3.4M");
    // 9,999 tokens at a peak of 10 are 999.9 per percent, cut to 999 (rounded, it would read 1K).
    add(24 * 20, "api", "m", "old", 9'999);
    EXPECT_TRUE(content().largestSessionText().value_or("").starts_with("≈999 tokens per 1% of week\n"))
        << content().largestSessionText().value_or("");
    ledger.buckets.clear();
    insights.past.clear();
    EXPECT_FALSE(content().largestSessionText());
}

TEST_F(WhereItWentTest, SessionLabelsAndTurns)
{
    const auto format = usFormat();
    LocalSession session { "s", "api", std::nullopt, dateFromUnixSeconds(kCycleStart + 22 * kHour),
        dateFromUnixSeconds(kCycleStart + 23 * kHour), 1, 10, { { "small", 2 }, { "large", 8 } } };
    EXPECT_EQ(ModelWhereItWent::sessionLabel(session, format), "Mon, Dec 7, 10:00 PM → 11:00 PM");
    session.end = dateFromUnixSeconds(kCycleStart + 25 * kHour);
    session.branch = "main";
    EXPECT_EQ(ModelWhereItWent::sessionLabel(session, format), "Mon, Dec 7, 10:00 PM → Tue, Dec 8 · main");
    EXPECT_EQ(ModelWhereItWent::turnsAndModels(session, format), "1 turn · large, small");
    session.turns = 1204;
    EXPECT_TRUE(ModelWhereItWent::turnsAndModels(session, format).starts_with("1,204 turns · ")) << "grouped";
    session.turns = 0;
    EXPECT_TRUE(ModelWhereItWent::turnsAndModels(session, format).starts_with("0 turns · "));
}

// The section itself over a hand-made ledger, built as the page builds it.
class WhereItWentSectionTest : public WhereItWentTest {
protected:
    void SetUp() override
    {
        m_root = makeTemporaryFolder("tallyvane-where-");
        defaults = std::make_unique<DefaultsStore>(m_root / "defaults.json");
    }
    void TearDown() override
    {
        m_built.reset();
        defaults.reset();
        std::filesystem::remove_all(m_root);
    }
    QWidget* build(ModelWhereItWentSection::Reading reading)
    {
        context.format = usFormat();
        context.width = 1000;
        ModelWhereItWentSection::Inputs inputs { LocalUsageTool::codex, std::move(reading), insights, context,
            *defaults, expanded, {}, [this](const LocalUsageStore::FolderQuestion& ask) {
                if (const auto folder = ask())
                    granted.push_back(folder->string());
            } };
        m_built.reset(ModelWhereItWentSection::section(inputs).build());
        return m_built.get();
    }
    ModelWhereItWentSection::Reading grantedReading(const std::string& tab)
    {
        ModelWhereItWentSection::Reading reading;
        reading.granted = true;
        reading.folder = "/home/alice/.codex/sessions";
        reading.home = "/home/alice";
        reading.index = std::make_shared<const LocalUsageHourIndex>(ledger);
        reading.tab = tab;
        return reading;
    }
    // The section of a granted reading on `tab`, laid out off screen at the page's width.
    QWidget& laidOut(const std::string& tab) { return laidOut(grantedReading(tab)); }
    QWidget& laidOut(ModelWhereItWentSection::Reading reading)
    {
        auto* widget = build(std::move(reading));
        widget->resize(1000, 600);
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
        QApplication::processEvents();
        return *widget;
    }
    QLabel* labelOf(const QString& text) const
    {
        for (auto* label : m_built->findChildren<QLabel*>())
            if (label->text() == text)
                return label;
        return nullptr;
    }
    QGridLayout* tableGrid() const
    {
        auto* table = m_built->findChild<QWidget*>(QStringLiteral("whereItWentTable"));
        return table ? qobject_cast<QGridLayout*>(table->layout()) : nullptr;
    }
    // The grant prompt of a section without a folder, laid out off screen: its "Choose" button.
    QPushButton* shownGrantPrompt()
    {
        auto* section = build(ModelWhereItWentSection::Reading {});
        section->resize(800, 300);
        section->setAttribute(Qt::WA_DontShowOnScreen);
        section->show();
        QApplication::processEvents();
        for (auto* button : section->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Choose ~/.codex/sessions…"))
                return button;
        return nullptr;
    }
    // The share rows' bars, top to bottom.
    std::vector<QWidget*> shareBars() const
    {
        std::vector<QWidget*> bars;
        for (auto* widget : m_built->findChildren<QWidget*>())
            if (widget->objectName() == QStringLiteral("whereItWentShareBar")
                || widget->metaObject()->className() == QByteArray("tallyvane::MenuMeterBar"))
                bars.push_back(widget);
        std::ranges::sort(bars, {}, [](const QWidget* bar) { return bar->mapToGlobal(QPoint()).y(); });
        return bars;
    }
    std::vector<std::string> labels() const
    {
        std::vector<std::string> texts;
        for (const auto* label : m_built->findChildren<QLabel*>())
            texts.push_back(label->text().toStdString());
        return texts;
    }

    std::filesystem::path m_root;
    std::unique_ptr<DefaultsStore> defaults;
    ModelPageContext context;
    std::set<std::string> expanded;
    std::vector<std::string> granted;
    std::unique_ptr<QWidget> m_built;
};

TEST_F(WhereItWentSectionTest, TheHomeIsShownAsTildeWhereverItStandsWhole)
{
    ModelWhereItWentSection::Reading reading;
    reading.folder = "/home/alice/.codex/sessions";
    reading.home = "/home/al";
    EXPECT_EQ(ModelWhereItWentSection::readingLine(reading), "Reading /home/alice/.codex/sessions");
    reading.home = "/home/alice";
    EXPECT_EQ(ModelWhereItWentSection::readingLine(reading), "Reading ~/.codex/sessions");
    reading.folder = "/data/home/alice/sessions";
    EXPECT_EQ(ModelWhereItWentSection::readingLine(reading), "Reading /data~/sessions");
    // What the last scan skipped is counted on the same line.
    const struct {
        std::size_t files, folders;
        const char* said;
    } skipped[] = {
        { 1, 0, " · 1 file could not be read" },
        { 3, 0, " · 3 files could not be read" },
        { 0, 1, " · 1 folder could not be read" },
        { 2, 2, " · 2 files and 2 folders could not be read" },
    };
    for (const auto& [files, folders, said] : skipped) {
        reading.unreadableFiles = files;
        reading.unreadableFolders = folders;
        EXPECT_EQ(ModelWhereItWentSection::readingLine(reading), std::string("Reading /data~/sessions") + said);
    }
}

// Every column of a table lines up from its caption down, whatever the lengths of the texts.
TEST_F(WhereItWentSectionTest, TheTablesAreColumnsThatLineUp)
{
    add(1, "api", "gpt-6", "a", 1'000);
    add(2, "a-much-longer-project-name", "gpt-6-mini", "b", 123'456);
    add(3, "web", "gpt-6", "c", 12);
    for (const std::string tab : { "sessions", "projects" }) {
        SCOPED_TRACE(tab);
        auto* table = laidOut(tab).findChild<QWidget*>(QStringLiteral("whereItWentTable"));
        ASSERT_NE(table, nullptr);
        auto* grid = qobject_cast<QGridLayout*>(table->layout());
        ASSERT_NE(grid, nullptr);
        ASSERT_GE(grid->rowCount(), 4);
        for (int column = 0; column < grid->columnCount(); ++column) {
            std::optional<int> left, right;
            for (int row = 0; row < grid->rowCount(); ++row) {
                auto* item = grid->itemAtPosition(row, column);
                auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
                const bool spans = grid->itemAtPosition(row, column + 1) == item
                    || (column > 0 && grid->itemAtPosition(row, column - 1) == item);
                if (!label || spans)
                    continue; // a caption over two columns
                if (item->alignment() & Qt::AlignRight) {
                    right = right.value_or(label->geometry().right());
                    EXPECT_EQ(label->geometry().right(), *right) << label->text().toStdString();
                } else {
                    left = left.value_or(label->geometry().left());
                    EXPECT_EQ(label->geometry().left(), *left) << label->text().toStdString();
                }
            }
        }
    }
    const auto texts = labels();
    for (const char* caption : { "Project folder", "Tokens", "Share" })
        EXPECT_EQ(std::ranges::count(texts, caption), 1) << caption;
}

// The sessions table leaves its free width before "Project": the session column takes all the width
// the others' fixed widths leave; the token-mix bar is a capsule, its corners left clear, on a light and a dark window.
TEST_F(WhereItWentSectionTest, SessionsKeepTheirSpaceBeforeTheProjectAndTheMixIsACapsule)
{
    add(1, "api", "gpt-6", "a", 1'000, { 600, 300, 100 });
    add(2, "web", "gpt-6-mini", "b", 3'000, { 2'000, 700, 300 });
    const QPalette former = QApplication::palette();
    QPalette dark = former;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    for (const bool isDark : { false, true }) {
        SCOPED_TRACE(isDark ? "dark" : "light");
        QApplication::setPalette(isDark ? dark : former);
        QWidget& widget = laidOut("sessions");
        auto* table = widget.findChild<QWidget*>(QStringLiteral("whereItWentTable"));
        ASSERT_NE(table, nullptr);
        const QLabel* project = nullptr;
        for (auto* label : table->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Project"))
                project = label;
        ASSERT_NE(project, nullptr);
        auto* grid = tableGrid();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->cellRect(0, 0).width(), table->width() - (150 + 60 + 70 + 70) - 4 * grid->horizontalSpacing());
        EXPECT_EQ(project->geometry().left(), grid->cellRect(0, 1).left()) << "the free width lies before Project";

        auto* bar = widget.findChild<QWidget*>(QStringLiteral("tokenMixBar"));
        ASSERT_NE(bar, nullptr);
        const QColor window = bar->palette().color(QPalette::Window);
        for (const double ratio : { 1.0, 2.0 }) {
            const QImage image = ChartPixels::render(*bar, ratio);
            ChartPixels::keep(
                image, std::string("token-mix ") + (isDark ? "dark " : "light ") + (ratio > 1 ? "2x" : "1x"));
            const int right = image.width() - 1, bottom = image.height() - 1;
            for (const auto& [x, y] : { std::pair(0, 0), { 0, bottom }, { right, 0 }, { right, bottom } })
                EXPECT_FALSE(ChartPixels::inked(image, { x, y }, window, 10)) << ratio << "x corner " << x << "," << y;
            EXPECT_TRUE(ChartPixels::inked(image, { image.width() / 2, image.height() / 2 }, window)) << "the bar";
            // A capsule: each end is a half circle, each corner cut by (1 - π/4) × radius².
            const double radius = bar->height() / 2.0 * ratio;
            for (const Qt::Corner corner :
                { Qt::TopLeftCorner, Qt::TopRightCorner, Qt::BottomLeftCorner, Qt::BottomRightCorner })
                EXPECT_NEAR(ChartPixels::cornerCut(image, QRectF(image.rect()), corner, window, int(radius)),
                    (1 - M_PI / 4) * radius * radius, 0.2 * radius)
                    << ratio << "x corner " << int(corner);
        }
    }
    QApplication::setPalette(former);
}

// In the sessions table only the header is a caption: the rows are drawn in the body size, the
// "Per turn" figures in the secondary colour and the rest in the primary one, light and dark, at
// 1x and 2x.
TEST_F(WhereItWentSectionTest, SessionRowsAreBodyTextWithPerTurnSecondary)
{
    add(1, "api", "gpt-6", "a", 12'000);
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        laidOut("sessions");
        auto* grid = tableGrid();
        ASSERT_NE(grid, nullptr);
        const auto labelAt = [&](int row, int column) {
            auto* item = grid->itemAtPosition(row, column);
            return item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        };
        ASSERT_TRUE(labelAt(0, 4));
        ASSERT_EQ(labelAt(0, 4)->text(), QStringLiteral("Per turn"));
        const struct {
            int column;
            TextStyle style;
            Tone tone;
        } expected[] = { { 0, TextStyle::caption, Tone::secondary }, { 2, TextStyle::caption, Tone::secondary },
            { 4, TextStyle::caption, Tone::secondary } };
        // The header row, then the first session's row (under the header's divider).
        for (const int row : { 0, 2 })
            for (const auto& [column, headerStyle, headerTone] : expected) {
                QLabel* label = labelAt(row, column);
                ASSERT_TRUE(label) << row << "," << column;
                SCOPED_TRACE(label->text().toStdString());
                const TextStyle style = row == 0 ? headerStyle : TextStyle::body;
                const Tone tone = row == 0 ? headerTone : column == 4 ? Tone::secondary : Tone::primary;
                const auto drawn = StyledInk::of(*label, look.ratio,
                    QStringLiteral("where-sessions-%1-%2-%3")
                        .arg(row)
                        .arg(column)
                        .arg(QString::fromStdString(look.name())));
                const auto styled = StyledInk::ofLabel(label->text(), style, tone, label->size(), look.ratio);
                StyledInk::expectSameInk(drawn, styled, look.ratio);
            }
    }
}

// The desktop turning dark or light while the section is shown: the share bars, the token mix and
// its legend, and the dividers take the new appearance's colours at once, as a section built in it.
TEST_F(WhereItWentSectionTest, ALiveAppearanceSwitchRedrawsTheBarsAsAFreshSection)
{
    add(1, "api", "gpt-6", "a", 1'000, { 600, 300, 100 });
    add(2, "web", "gpt-6-mini", "b", 3'000, { 2'000, 700, 300 });
    expanded.insert("api");
    context.format = usFormat();
    context.width = 1000;
    for (const std::string tab : { "projects", "models" })
        for (const Appearance to : { Appearance::dark, Appearance::light }) {
            SCOPED_TRACE(tab + (to == Appearance::dark ? " to dark" : " to light"));
            const auto build = [&] {
                const ModelWhereItWentSection::Inputs inputs { LocalUsageTool::codex, grantedReading(tab), insights,
                    context, *defaults, expanded, {}, {} };
                return std::unique_ptr<QWidget>(ModelWhereItWentSection::section(inputs).build());
            };
            EXPECT_EQ(ChartPixels::pixelsUnlikeFresh(to, { 1000, 420 }, build, "where it went " + tab), 0);
        }
}

// A hairline runs under the header and under every row, open projects' sessions included, across
// the whole table, on a light and a dark window.
TEST_F(WhereItWentSectionTest, ADividerRunsUnderTheHeaderAndEveryRow)
{
    add(1, "api", "gpt-6", "a", 1'000);
    add(2, "api", "gpt-6-mini", "b", 700);
    add(3, "web", "gpt-6", "c", 500);
    expanded.insert("api");
    struct Case {
        std::string tab;
        std::size_t dividers; // header and rows
    } cases[] = { { "projects", 1 + 2 + 2 }, { "models", 1 + 2 }, { "sessions", 1 + 3 } };
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const ChartPixels::AppearanceScope scope(appearance);
        for (const auto& [tab, count] : cases) {
            SCOPED_TRACE(tab + (appearance == Appearance::dark ? " dark" : " light"));
            laidOut(tab);
            auto* table = m_built->findChild<QWidget*>(QStringLiteral("whereItWentTable"));
            ASSERT_NE(table, nullptr);
            auto dividers = table->findChildren<QWidget*>(QStringLiteral("whereItWentDivider"));
            ASSERT_EQ(dividers.size(), count);
            std::ranges::sort(dividers, {}, [](const QWidget* divider) { return divider->y(); });
            const QImage image = ChartPixels::render(*table, 1);
            ChartPixels::keep(image, "where-dividers " + tab + (appearance == Appearance::dark ? " dark" : " light"));
            const QColor window = ChartPixels::background(appearance);
            auto* grid = tableGrid();
            int previousBottom = -1;
            for (auto* divider : dividers) {
                EXPECT_EQ(divider->height(), 1);
                EXPECT_EQ(divider->x(), 0);
                EXPECT_EQ(divider->width(), table->width());
                // Right under a row that holds text, with nothing between them.
                int row = -1, column, rowSpan, columnSpan;
                grid->getItemPosition(grid->indexOf(divider), &row, &column, &rowSpan, &columnSpan);
                ASSERT_GT(row, 0);
                EXPECT_EQ(grid->cellRect(row - 1, 0).bottom() + 1, divider->y());
                EXPECT_GT(divider->y(), previousBottom + 10) << "a row between two dividers";
                previousBottom = divider->y();
                // Drawn across the width, one pixel high: the padding above and below is bare.
                const auto runs = ChartPixels::runsAlongRow(image, divider->y(), 0, image.width(), window, 8);
                ASSERT_EQ(runs.size(), 1u);
                EXPECT_TRUE(runs.front().inked);
                for (const int x : { 1, image.width() / 2, image.width() - 2 }) {
                    EXPECT_TRUE(ChartPixels::inked(image, { x, divider->y() }, window, 8)) << x;
                    if (divider != dividers.back()) {
                        EXPECT_FALSE(ChartPixels::inked(image, { x, divider->y() + 2 }, window, 8)) << x;
                    }
                    EXPECT_FALSE(ChartPixels::inked(image, { x, divider->y() - 2 }, window, 8)) << x;
                }
            }
        }
    }
}

// Models have no chevron: a model's name starts at the table's leading edge, under its caption.
TEST_F(WhereItWentSectionTest, AModelsNameStartsUnderItsCaptionAtTheLeadingEdge)
{
    add(1, "api", "gpt-6", "a", 1'000);
    laidOut("models");
    auto* table = m_built->findChild<QWidget*>(QStringLiteral("whereItWentTable"));
    ASSERT_NE(table, nullptr);
    QLabel* caption = nullptr;
    QLabel* name = nullptr;
    for (auto* label : table->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Model"))
            caption = label;
        if (label->text() == QStringLiteral("gpt-6"))
            name = label;
    }
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(caption->mapTo(table, QPoint()).x(), 0);
    EXPECT_EQ(name->mapTo(table, QPoint()).x(), 0);
}

// The columns keep their widths whatever their texts: a long name ends in "…" at 230 points, and
// a long project in the sessions table at its column's 150.
TEST_F(WhereItWentSectionTest, ColumnsKeepTheirWidthsAndLongNamesEndInAnEllipsis)
{
    const std::string longName = "a-project-folder-whose-name-runs-on-far-beyond-what-any-column-could-hold";
    add(1, "api", "gpt-6", "a", 1'000);
    add(2, longName, "gpt-6", "b", 800);
    for (const std::string tab : { "projects", "sessions" }) {
        SCOPED_TRACE(tab);
        laidOut(tab);
        auto* grid = tableGrid();
        ASSERT_NE(grid, nullptr);
        const auto width = [&](int column) { return grid->cellRect(0, column).width(); };
        const bool sessions = tab == "sessions";
        if (sessions) {
            EXPECT_EQ(width(1), 150) << "Project";
            EXPECT_EQ(width(2), 60) << "Turns";
            EXPECT_EQ(width(3), 70) << "Tokens";
            EXPECT_EQ(width(4), 70) << "Per turn";
        } else {
            EXPECT_GE(width(1), 120) << "the name";
            EXPECT_EQ(width(3), 70) << "Tokens";
            EXPECT_EQ(width(4), 44) << "Share";
        }
        QLabel* name = nullptr;
        for (auto* label : m_built->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("a-project-folder")))
                name = label;
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->text().endsWith(QStringLiteral("…"))) << name->text().toStdString();
        EXPECT_LE(name->width(), sessions ? 150 : 230);
        EXPECT_LE(name->height(), name->fontMetrics().height() + 2) << "one line";
        EXPECT_EQ(name->toolTip().toStdString(), longName) << "the whole name on hover";
    }
    // A short name still stands in a column at least 120 points wide.
    ledger.buckets.clear();
    add(1, "api", "gpt-6", "a", 1'000);
    laidOut("projects");
    EXPECT_GE(tableGrid()->cellRect(1, 1).width(), 120);
}

// The reading line stays on one line, cut in the middle so the folder's end still shows, 4 points
// from the busy indicator and 4 points below what stands above it; the legend is a tight column.
TEST_F(WhereItWentSectionTest, TheReadingLineIsOneLineCutInTheMiddleAndTheLegendIsATightColumn)
{
    add(1, "api", "gpt-6", "a", 1'000, { 600, 300, 100 });
    auto reading = grantedReading("projects");
    reading.folder = "/home/alice/work/clients/northwind/archive/2026/logs/codex-sessions-kept-for-review";
    reading.scanning = true;
    laidOut(reading);
    QLabel* line = nullptr;
    for (auto* label : m_built->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Reading ~/")))
            line = label;
    ASSERT_NE(line, nullptr);
    const QString shown = line->text();
    EXPECT_LT(line->height(), 2 * QFontMetrics(line->font()).height()) << "one line: " << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("review"))) << shown.toStdString();
    EXPECT_EQ(shown.count(QStringLiteral("…")), 1) << shown.toStdString();
    auto* progress = m_built->findChild<QProgressBar*>(QStringLiteral("whereItWentScan"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(line->x() - progress->geometry().right() - 1, 4);
    // 8 points of the panel's column and 4 of the line's own.
    auto* panel = line->parentWidget()->parentWidget();
    auto* column = panel->layout();
    const int at = column->indexOf(line->parentWidget());
    ASSERT_GT(at, 0);
    const QRect above = column->itemAt(at - 1)->geometry();
    EXPECT_EQ(line->mapTo(panel, QPoint()).y() - above.bottom() - 1, 8 + 4);

    ChartPixels::keep(ChartPixels::render(*panel, 2), "where-token-mix-panel");
    // The legend: one entry under the other, 3 points apart.
    std::vector<QRect> entries;
    for (const char* text : { "Cached context 60%", "New input 30.0%", "Output 10.0%" }) {
        auto* label = labelOf(QString::fromUtf8(text));
        ASSERT_NE(label, nullptr) << text;
        QWidget* entry = label;
        while (entry->parentWidget() != panel && entry->parentWidget()->parentWidget() != panel)
            entry = entry->parentWidget();
        entries.push_back(QRect(entry->mapTo(panel, QPoint()), entry->size()));
    }
    for (std::size_t i = 1; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].top() - entries[i - 1].bottom() - 1, 3) << i;
        EXPECT_EQ(entries[i].left(), entries[0].left());
    }
}

// The pickers above the data: "Breakdown" 250 points wide, "Period" 140 (its two short titles
// narrower than the style's least button widths), each title whole.
TEST_F(WhereItWentSectionTest, ThePickersHaveTheirWidths)
{
    add(1, "api", "gpt-6", "a", 1'000);
    laidOut("projects");
    std::map<QString, const SegmentedPicker*> pickers;
    for (auto* picker : m_built->findChildren<SegmentedPicker*>())
        pickers[picker->accessibleName()] = picker;
    ASSERT_EQ(pickers.size(), 2u);
    const auto* breakdown = pickers[QStringLiteral("Breakdown")];
    const auto* period = pickers[QStringLiteral("Period")];
    ASSERT_TRUE(breakdown && period);
    EXPECT_EQ(breakdown->width(), 250);
    EXPECT_EQ(period->width(), 140);
    for (const auto* picker : { breakdown, period })
        for (const auto* button : picker->findChildren<QAbstractButton*>())
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
                << button->text().toStdString();
}

// The grant prompt is outlined by a rounded rectangle, radius 10, stroked 1 point wide inside its
// bounds in the tertiary colour, and nothing fills it; at 1x and 2x, light and dark.
TEST_F(WhereItWentSectionTest, TheGrantPromptIsOutlinedByARoundedRectangle)
{
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        QPushButton* choose = shownGrantPrompt();
        ASSERT_NE(choose, nullptr);
        QWidget& prompt = *choose->parentWidget();
        const QImage image = ChartPixels::render(prompt, look.ratio);
        ChartPixels::keep(image, "where-grant-prompt " + look.name());
        const QColor window = ChartPixels::background(look.appearance);
        const int r = int(look.ratio), w = image.width(), h = image.height();
        // The stroke along each side's middle is one point wide, inside the bounds.
        const std::pair<QPoint, QPoint> sides[] = { { { 0, h / 2 }, { 1, 0 } }, { { w - 1, h / 2 }, { -1, 0 } },
            { { w / 2, 0 }, { 0, 1 } }, { { w / 2, h - 1 }, { 0, -1 } } };
        for (const auto& [edge, in] : sides) {
            for (int step = 0; step < r; ++step) {
                const QPoint pixel = edge + in * step;
                EXPECT_TRUE(ChartPixels::inked(image, pixel, window, 20)) << pixel.x() << "," << pixel.y();
                EXPECT_NEAR(ChartPixels::opacityOver(image.pixelColor(pixel), window, TextStyles::color(Tone::primary)),
                    0.3, 0.08)
                    << "tertiary at " << pixel.x() << "," << pixel.y();
            }
            EXPECT_FALSE(ChartPixels::inked(image, edge + in * (r + 1), window, 8)) << "no fill";
        }
        // Rounded corners of radius 10: the corner pixel and its diagonal neighbours bare, the
        // curve crossing the diagonal 10 × (1 - 1/√2) ≈ 2.9 points in.
        for (const QPoint corner : { QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1) }) {
            const QPoint in(corner.x() == 0 ? 1 : -1, corner.y() == 0 ? 1 : -1);
            for (int step = 0; step <= 2 * r; ++step)
                EXPECT_FALSE(ChartPixels::inked(image, corner + in * step, window, 8))
                    << corner.x() << "," << corner.y();
            EXPECT_TRUE(ChartPixels::inked(image, corner + in * int(std::round(3 * look.ratio)), window, 8))
                << corner.x() << "," << corner.y();
        }
    }
}

// While a scan runs the reading line says so beside a busy bar.
TEST_F(WhereItWentSectionTest, TheReadingLineShowsAScanUnderWay)
{
    add(1, "api", "gpt-6", "a", 1'000);
    auto reading = grantedReading("projects");
    EXPECT_EQ(build(reading)->findChild<QProgressBar*>(QStringLiteral("whereItWentScan")), nullptr);
    EXPECT_EQ(std::ranges::count(labels(), "Reading ~/.codex/sessions"), 1);
    reading.scanning = true;
    auto* progress = build(reading)->findChild<QProgressBar*>(QStringLiteral("whereItWentScan"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->maximum(), 0) << "busy";
    EXPECT_EQ(std::ranges::count(labels(), "Reading ~/.codex/sessions"), 1) << "the indicator says it, not a \"…\"";
    // What the last scan skipped is said on the same line.
    reading.scanning = false;
    reading.unreadableFiles = 1;
    build(reading);
    EXPECT_EQ(std::ranges::count(labels(), "Reading ~/.codex/sessions · 1 file could not be read"), 1);
}

// A project opens from anywhere on its padded row, not only from the chevron: a click on its
// name, as the window delivers it, reaches the row.
TEST_F(WhereItWentSectionTest, TheWholeProjectRowOpensIt)
{
    add(1, "api", "gpt-6", "a", 1'000);
    add(2, "web", "gpt-6", "b", 500);
    auto* widget = build(grantedReading("projects"));
    widget->resize(1000, 600);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    const auto at = [&](const char* text) -> QLabel* {
        for (auto* label : widget->findChildren<QLabel*>())
            if (label->text() == QString::fromUtf8(text))
                return label;
        return nullptr;
    };
    for (const auto& [text, where] :
        std::vector<std::pair<const char*, QPoint>> { { "web", QPoint(2, 2) }, { "500", QPoint(-2, -2) } }) {
        SCOPED_TRACE(text);
        auto* label = at(text);
        ASSERT_NE(label, nullptr);
        const QRect box = label->geometry();
        const QPoint corner = where.x() > 0 ? box.topLeft() + where : box.bottomRight() + where;
        QTest::mouseClick(widget->windowHandle(), Qt::LeftButton, {}, label->parentWidget()->mapTo(widget, corner));
        EXPECT_TRUE(expanded.contains("web"));
        expanded.clear();
    }
    // The row's padding above its texts is part of it too.
    auto* name = at("api");
    ASSERT_NE(name, nullptr);
    const QPoint above = name->parentWidget()->mapTo(widget, name->geometry().topLeft() + QPoint(2, -4));
    QTest::mouseClick(widget->windowHandle(), Qt::LeftButton, {}, above);
    EXPECT_TRUE(expanded.contains("api"));
}

// A screen reader meets the project rows as they are drawn, the largest first, each row's button
// with its cells, and an open project's sessions under it.
TEST_F(WhereItWentSectionTest, ScreenReadersMeetTheProjectRowsInTheOrderTheyAreDrawn)
{
    add(1, "api", "gpt-6", "a", 3'000);
    add(2, "web", "gpt-6", "b", 2'000);
    add(3, "docs", "gpt-6", "c", 1'000);
    for (const bool open : { false, true }) {
        SCOPED_TRACE(open ? "web open" : "all closed");
        if (open)
            expanded.insert("web");
        QWidget& section = laidOut("projects");
        // The table alone: the token mix stands beside it, read after it.
        auto* table = section.findChild<QWidget*>(QStringLiteral("whereItWentTable"));
        ASSERT_NE(table, nullptr);
        const QStringList faults = AccessibleTree::outOfDrawnOrder(*table);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        QStringList rows;
        for (QAccessibleInterface* element : AccessibleTree::elements(*table))
            if (element->object()->objectName() == QStringLiteral("whereItWentRow"))
                rows << element->text(QAccessible::Name);
        EXPECT_EQ(rows, (QStringList { "api", "web", "docs" }));
    }
}

// While the log is first read, the state says so beside its activity indicator; the grant
// prompt's title is semibold.
TEST_F(WhereItWentSectionTest, ReadingShowsItsIndicatorAndThePromptTitleIsSemibold)
{
    ModelWhereItWentSection::Reading reading;
    reading.granted = true;
    reading.scanning = true;
    auto* widget = build(reading);
    EXPECT_EQ(std::ranges::count(labels(), "Reading usage log\u2026"), 1);
    auto* progress = widget->findChild<QProgressBar*>(QStringLiteral("whereItWentScan"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->maximum(), 0) << "busy";
    reading.scanning = false;
    EXPECT_EQ(build(reading)->findChild<QProgressBar*>(QStringLiteral("whereItWentScan")), nullptr);

    auto* prompt = build(ModelWhereItWentSection::Reading {});
    const auto titles = prompt->findChildren<QLabel*>();
    const auto title = std::ranges::find_if(
        titles, [](const QLabel* label) { return label->text() == QStringLiteral("Projects, sessions and models"); });
    ASSERT_NE(title, titles.end());
    EXPECT_EQ((*title)->font().weight(), QFont::DemiBold);
}

// The grant prompt asks through the settings' folder picker: hidden folders listed, starting at the
// tool's usual folder, so ~/.codex can be chosen at all.
TEST_F(WhereItWentSectionTest, TheGrantPromptUsesTheFolderPickerThatListsHiddenFolders)
{
    ModelWhereItWentSection::Reading reading;
    reading.home = m_root.string();
    std::filesystem::create_directories(m_root / ".codex" / "sessions");
    auto* widget = build(reading);
    QPushButton* choose = nullptr;
    for (auto* button : widget->findChildren<QPushButton*>())
        if (button->text().startsWith(QStringLiteral("Choose")))
            choose = button;
    ASSERT_NE(choose, nullptr);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_TRUE(dialog->filter() & QDir::Hidden);
        EXPECT_EQ(
            std::filesystem::path(dialog->directory().absolutePath().toStdString()), m_root / ".codex" / "sessions");
        static_cast<QDialog*>(dialog)->accept(); // as its Accept button
    });
    choose->click();
    EXPECT_TRUE(seen);
    ASSERT_EQ(granted.size(), 1u);
    EXPECT_EQ(std::filesystem::path(granted.front()), m_root / ".codex" / "sessions");
}

// The share row's parts stand 8 points apart; the sessions under an open project start 26 points
// in, their turns and models end 8 points before their tokens, which line up with the row's.
TEST_F(WhereItWentSectionTest, ShareRowsAreEightApartAndOpenSessionsStartTwentySixIn)
{
    add(1, "api", "gpt-6", "a", 12'000);
    add(3, "web", "gpt-6", "c", 5'000);
    expanded.insert("api");
    laidOut("projects");
    auto* table = m_built->findChild<QWidget*>(QStringLiteral("whereItWentTable"));
    ASSERT_NE(table, nullptr);
    const auto box = [&](const QWidget* widget) { return QRect(widget->mapTo(table, QPoint()), widget->size()); };
    const auto labelWhere = [&](const std::function<bool(const QString&)>& wanted) -> QLabel* {
        for (auto* label : table->findChildren<QLabel*>())
            if (wanted(label->text()))
                return label;
        return nullptr;
    };
    // The project's tokens, and under it its one session's.
    std::vector<QLabel*> twelve;
    for (auto* label : table->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("12K"))
            twelve.push_back(label);
    ASSERT_EQ(twelve.size(), 2u);
    std::ranges::sort(twelve, {}, [&](const QLabel* label) { return box(label).y(); });
    QLabel* name = labelOf(QStringLiteral("api"));
    QLabel* tokens = twelve[0];
    QLabel* share = labelOf(QStringLiteral("71%"));
    ASSERT_TRUE(name && share);
    EXPECT_EQ(box(name).left(), 12 + 8) << "after the chevron's 12-point column";
    EXPECT_EQ(box(share).right() - box(tokens).right(), 44 + 8);
    const auto bars = shareBars();
    ASSERT_EQ(bars.size(), 2u);
    QWidget* bar = bars.front();
    EXPECT_EQ(box(tokens).right() - 70 - box(bar).right(), 8) << "bar to the Tokens column";

    QLabel* session = labelWhere([](const QString& text) { return text.contains(QStringLiteral("→")); });
    QLabel* turns = labelWhere([](const QString& text) { return text.contains(QStringLiteral(" turn · ")); });
    QLabel* sessionTokens = twelve[1];
    ASSERT_TRUE(session && turns);
    EXPECT_EQ(box(session).left(), 26);
    EXPECT_EQ(box(sessionTokens).right(), box(tokens).right()) << "under the Tokens column";
    EXPECT_EQ(box(sessionTokens).right() - 69 - box(turns).right() - 1, 8) << "turns end before the tokens";
    EXPECT_GT(box(turns).left(), box(session).right() + 8) << "the free width lies between label and turns";
    // 5 points above and below the sub-row's texts, then its divider.
    auto dividers = table->findChildren<QWidget*>(QStringLiteral("whereItWentDivider"));
    std::ranges::sort(dividers, {}, [](const QWidget* divider) { return divider->y(); });
    const auto below = std::ranges::find_if(dividers, [&](const QWidget* d) { return d->y() > box(session).bottom(); });
    ASSERT_NE(below, dividers.end());
    ASSERT_NE(below, dividers.begin());
    EXPECT_EQ(box(session).top() - (*std::prev(below))->y() - 1, 5);
    EXPECT_EQ((*below)->y() - box(session).bottom() - 1, 5);
}

// The share bar is 6 points high: the top row's fill runs the whole width; a project without
// tokens still shows 2 points of the provider's colour, on a track in the secondary colour at 12 %.
TEST_F(WhereItWentSectionTest, ShareBarsFillTheirFractionAndNeverLessThanTwoPoints)
{
    add(1, "api", "gpt-6", "a", 12'000);
    add(2, "zero", "gpt-6", "z", 0);
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        laidOut("projects");
        const auto bars = shareBars();
        ASSERT_EQ(bars.size(), 2u);
        const QColor window = ChartPixels::background(look.appearance);
        const QColor provider = MeterChartStyle::providerColor(insights.kind.rawValue);
        const auto near = [](QColor seen, QColor wanted) {
            return std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green())
                + std::abs(seen.blue() - wanted.blue())
                <= 12;
        };
        for (std::size_t i = 0; i < bars.size(); ++i) {
            QWidget& bar = *bars[i];
            const QImage image = ChartPixels::render(bar, look.ratio);
            ChartPixels::keep(image, "where-share-bar " + std::to_string(i) + " " + look.name());
            const QRect ink = ChartPixels::inkBounds(image, image.rect(), window, 3);
            EXPECT_NEAR(ink.height(), 6 * look.ratio, 1) << "6 points high";
            const int middle = ink.center().y();
            // How far the provider's colour runs from `start` along the bar's middle.
            const auto filledFrom = [&](int start) {
                int x = start;
                while (x < image.width() && near(image.pixelColor(x, middle), provider))
                    ++x;
                return x - start;
            };
            if (i == 0) {
                // Past the round end's first soft pixels.
                const int start = int(2 * look.ratio);
                EXPECT_GE(filledFrom(start), image.width() - 2 * start) << "the top row is full";
                continue;
            }
            EXPECT_NEAR(filledFrom(0), 2 * look.ratio, 1) << "2 points for no tokens";
            // The track is the secondary tone at 0.12 over the window, whatever the secondary tone is.
            QImage expected(1, 1, QImage::Format_ARGB32);
            expected.fill(window);
            QPainter(&expected).fillRect(0, 0, 1, 1, withOpacity(TextStyles::color(Tone::secondary), 0.12));
            const QColor track = image.pixelColor(image.width() / 2, middle);
            EXPECT_LE(channelDistance(track, expected.pixelColor(0, 0)), 3)
                << track.name().toStdString() << " for " << expected.pixelColor(0, 0).name().toStdString();
        }
    }
}

// The chevron is a drawn symbol in the tertiary colour: pointing right while its project is closed,
// turned down while open; light and dark, 1x and 2x.
TEST_F(WhereItWentSectionTest, TheProjectChevronIsASymbolTurnedDownWhileOpen)
{
    add(1, "api", "gpt-6", "a", 1'000);
    add(2, "web", "gpt-6", "b", 500);
    expanded.insert("api");
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        laidOut("projects");
        for (const auto* text : m_built->findChildren<QLabel*>())
            EXPECT_FALSE(text->text() == QStringLiteral("›") || text->text() == QStringLiteral("⌄")) << "a glyph";
        auto chevrons = m_built->findChildren<QWidget*>(QStringLiteral("whereItWentChevron"));
        ASSERT_EQ(chevrons.size(), 2u);
        std::ranges::sort(chevrons, {}, [](const QWidget* chevron) { return chevron->mapToGlobal(QPoint()).y(); });
        const QColor window = ChartPixels::background(look.appearance);
        for (const bool open : { true, false }) {
            QWidget& chevron = *chevrons[open ? 0 : 1];
            EXPECT_EQ(chevron.width(), 12);
            const QImage image = ChartPixels::render(chevron, look.ratio);
            ChartPixels::keep(image, std::string("where-chevron ") + (open ? "open " : "closed ") + look.name());
            const QRect ink = ChartPixels::inkBounds(image, image.rect(), window, 12);
            ASSERT_FALSE(ink.isEmpty()) << "nothing drawn";
            EXPECT_GE(std::max(ink.width(), ink.height()), int(5 * look.ratio)) << "a symbol, not a dot";
            EXPECT_NEAR(ChartPixels::opacityOver(
                            ChartPixels::strongestInk(image, ink, window), window, TextStyles::color(Tone::primary)),
                0.3, 0.1)
                << "tertiary";
            // The point of the chevron: the furthest ink along its direction lies in the middle of
            // the other axis.
            std::optional<QPoint> tip;
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                for (int x = ink.left(); x <= ink.right(); ++x)
                    if (ChartPixels::inked(image, { x, y }, window, 12)
                        && (!tip || (open ? y > tip->y() : x > tip->x())))
                        tip = QPoint(x, y);
            ASSERT_TRUE(tip);
            if (open) {
                EXPECT_GT(ink.width(), ink.height()) << "turned down";
                EXPECT_NEAR(tip->x(), ink.center().x(), ink.width() / 4.0 + 1);
            } else {
                EXPECT_GT(ink.height(), ink.width()) << "pointing right";
                EXPECT_NEAR(tip->y(), ink.center().y(), ink.height() / 4.0 + 1);
            }
        }
    }
}

// "Choose …" is the prominent button: the default one, filled with the accent colour.
TEST_F(WhereItWentSectionTest, TheChooseButtonIsProminent)
{
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        QPushButton* choose = shownGrantPrompt();
        ASSERT_NE(choose, nullptr);
        EXPECT_TRUE(choose->isDefault());
        const QImage image = ChartPixels::render(*choose, look.ratio);
        ChartPixels::keep(image, "where-choose " + look.name());
        const QColor fill = readableAccent(choose->parentWidget()->palette(), QPalette::Active).fill;
        // Beside the label, inside the rounded frame: the accent.
        for (const QPoint at : { QPoint(int(6 * look.ratio), image.height() / 2),
                 QPoint(image.width() - int(6 * look.ratio), image.height() / 2) }) {
            const QColor seen = image.pixelColor(at);
            EXPECT_LE(std::abs(seen.red() - fill.red()) + std::abs(seen.green() - fill.green())
                    + std::abs(seen.blue() - fill.blue()),
                12)
                << seen.name().toStdString() << " for " << fill.name().toStdString() << " at " << at.x();
        }
        EXPECT_GE(contrastRatio(fill, ChartPixels::strongestInk(image, image.rect(), fill)), 4.5) << "its label";
    }
}

} // namespace
} // namespace tallyvane
