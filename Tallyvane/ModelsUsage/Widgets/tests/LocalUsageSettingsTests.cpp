// The local usage section over a real store in a temporary home, rendered offscreen.
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include <QFileDialog>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "ModelsCore/LocalUsageScanner.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/ModelsUsage/LocalUsageStore.h"
#include "Tallyvane/ModelsUsage/Widgets/LocalUsageFolderPicker.h"
#include "Tallyvane/ModelsUsage/Widgets/LocalUsageSettings.h"

namespace tallyvane {
namespace {

namespace fs = std::filesystem;

constexpr auto kClaude = LocalUsageTool::claude;
constexpr auto kCodex = LocalUsageTool::codex;

class LocalUsageSection : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        home = root() / "home";
        fs::create_directories(home / ".claude" / "projects");
        defaults = std::make_unique<DefaultsStore>(root() / "config" / "defaults.json");
        store = std::make_unique<LocalUsageStore>(LocalUsageStore::Services { *defaults, clock, workers, home,
            [this](LocalUsageTool tool, const fs::path& folder, LocalUsageLedger& ledger, Date now, unsigned threads,
                std::stop_token stop) {
                std::unique_lock lock(mutex);
                released.wait(lock, [&] { return open; });
                return LocalUsageScanner::scan(tool, folder, ledger, now, threads, stop);
            },
            [] { return 1u; } });
        section = std::make_unique<LocalUsageSettings>(*store, [this](LocalUsageTool, QWidget*) { return chosen; });
        section->resize(420, 300);
        section->show();
    }
    void TearDown() override
    {
        release();
        section.reset();
        store.reset();
        defaults.reset();
        TemporaryHome::TearDown();
    }
    void hold()
    {
        std::lock_guard lock(mutex);
        open = false;
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
    bool connected(LocalUsageTool tool) const
    {
        const auto& row = section->row(tool);
        EXPECT_EQ(row.folder->isHidden(), row.stop->isHidden());
        EXPECT_EQ(row.notConnected->isHidden(), row.choose->isHidden());
        EXPECT_NE(row.folder->isHidden(), row.notConnected->isHidden());
        return !row.folder->isHidden();
    }

    fs::path home;
    std::unique_ptr<DefaultsStore> defaults;
    ManualLoopClock clock;
    LoopWorkers workers;
    std::unique_ptr<LocalUsageStore> store;
    std::unique_ptr<LocalUsageSettings> section;
    std::optional<fs::path> chosen;
    std::mutex mutex;
    std::condition_variable released;
    bool open = true;
};

TEST_F(LocalUsageSection, ConnectsScansAndStopsReadingARow)
{
    for (const auto tool : kLocalUsageTools) {
        EXPECT_FALSE(connected(tool));
        EXPECT_TRUE(section->row(tool).message->isHidden());
    }
    EXPECT_EQ(section->row(kCodex).choose->text(), QStringLiteral("Choose ~/.codex/sessions…"));
    EXPECT_EQ(section->row(kClaude).choose->text(), QStringLiteral("Choose ~/.claude/projects…"));

    // Cancelling the dialog changes nothing.
    QTest::mouseClick(section->row(kClaude).choose, Qt::LeftButton);
    EXPECT_FALSE(connected(kClaude));

    hold();
    chosen = home / ".claude" / "projects";
    QTest::mouseClick(section->row(kClaude).choose, Qt::LeftButton);
    EXPECT_TRUE(connected(kClaude));
    EXPECT_EQ(section->row(kClaude).folder->fullText(), QStringLiteral("~/.claude/projects"));
    EXPECT_FALSE(section->row(kClaude).spinner->isHidden()) << "the first scan runs";
    EXPECT_TRUE(section->row(kCodex).spinner->isHidden());
    EXPECT_FALSE(connected(kCodex));
    release();
    ASSERT_TRUE(pumpUntil([&] { return store->scanning().empty(); }));
    EXPECT_TRUE(section->row(kClaude).spinner->isHidden());

    // A refused folder says why under its row; Stop Reading clears the row and the message.
    chosen = home;
    QTest::mouseClick(section->row(kCodex).choose, Qt::LeftButton);
    EXPECT_FALSE(section->row(kCodex).message->isHidden());
    EXPECT_EQ(section->row(kCodex).message->text(),
        QStringLiteral("That folder holds your whole home folder. Choose ~/.codex/sessions instead."));
    store->grantFolder(kClaude, home);
    EXPECT_FALSE(section->row(kClaude).message->isHidden());
    QTest::mouseClick(section->row(kClaude).stop, Qt::LeftButton);
    EXPECT_FALSE(connected(kClaude));
    EXPECT_TRUE(section->row(kClaude).message->isHidden());
    EXPECT_FALSE(defaults->value(LocalUsageStore::grantKey(kClaude)));
}

TEST_F(LocalUsageSection, AFolderOutsideHomeShowsInFullAndALongOneIsShortenedInTheMiddle)
{
    const auto outside = root() / std::string(150, 'x') / "logs-end";
    fs::create_directories(outside);
    store->grantFolder(kCodex, outside);
    ASSERT_TRUE(pumpUntil([&] { return store->scanning().empty(); }));
    const auto* label = section->row(kCodex).folder;
    EXPECT_EQ(label->fullText(), QString::fromStdString(outside.string()));
    QTest::qWait(0);
    EXPECT_TRUE(label->text().contains(QStringLiteral("…"))) << label->text().toStdString();
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("logs-end"))) << "shortened in the middle";
    EXPECT_TRUE(label->text().startsWith(QString::fromStdString(root().string().substr(0, 4))));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_FALSE(label->text().contains('\n'));
}

// The folder dialog's title is short enough for a title bar; the sentence of what is read stands
// in the dialog, wrapped, where the user sees it whole.
TEST(LocalUsageFolderPicker, TheTitleNamesTheFolderAndTheSentenceStandsInTheDialog)
{
    const auto asked = LocalUsageFolderPicker::dialog(kCodex, "/home/someone", nullptr);
    EXPECT_EQ(asked->windowTitle(), QStringLiteral("Choose Codex\u2019s Usage Log Folder"));
    asked->resize(700, 450);
    asked->show();
    auto* note = asked->findChild<QLabel*>("folderNote");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->wordWrap());
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Choose ~/.codex/sessions. Tallyvane reads only token counts")))
        << note->text().toUtf8().constData();
    EXPECT_TRUE(asked->rect().contains(note->geometry())) << "inside the dialog";
    EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "as tall as its wrapped lines";
}

} // namespace
} // namespace tallyvane
