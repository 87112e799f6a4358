/*
 * Tests the export of views as PNG pictures: the delay read from the command line, the choice of
 * height, and the export object itself. That object puts the application under the dark palette
 * while it lives, takes views through add, and draws them either all at once with writeAll, one
 * per call with writeNext, or from the event loop after start. Pictures have twice the view's size
 * in points, so the pixel sizes expected here are doubled. The palette belongs to the whole
 * application, which is why several tests check it after an export has gone.
 */
#include "Tallyvane/App/PreviewExport.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/tests/support/TemporaryFolder.h"

namespace tallyvane {
namespace {

using std::chrono::milliseconds;

// The argument right after the first flag must be a finite number, zero or more, with nothing
// before or after it: "2.5" gives 2,500 ms, while "5s" and " 5" give no delay. 1e300 is finite and
// still refused, and the form with an equals sign is not recognised.
TEST(PreviewExport, TheDelayFollowsTheFirstFlagAndIsANumberOfSeconds)
{
    struct Case {
        std::vector<std::string> arguments;
        std::optional<milliseconds> delay;
    };
    const std::vector<Case> cases {
        { { "tallyvane", "--capture-menu-bar-previews", "--export-images-after", "5" }, milliseconds(5'000) },
        { { "tallyvane", "--export-images-after", "2.5", "--export-images-after", "9" }, milliseconds(2'500) },
        { { "tallyvane", "--export-images-after", "0" }, milliseconds(0) },
        { { "tallyvane", "--export-images-after" }, std::nullopt },
        { { "tallyvane", "--export-images-after", "soon" }, std::nullopt },
        { { "tallyvane", "--export-images-after", "5s" }, std::nullopt },
        { { "tallyvane", "--export-images-after", " 5" }, std::nullopt },
        { { "tallyvane", "--export-images-after", "-3" }, std::nullopt },
        { { "tallyvane", "--export-images-after", "nan" }, std::nullopt },
        { { "tallyvane", "--export-images-after", "inf" }, std::nullopt },
        { { "tallyvane", "--export-images-after", "1e300" }, std::nullopt },
        { { "tallyvane", "--export-images-after=5" }, std::nullopt },
        { { "tallyvane" }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.arguments.back());
        EXPECT_EQ(PreviewImages::exportDelay(testCase.arguments), testCase.delay);
    }
}

// Both limits are exclusive: 51 to 3,999 points are kept as they are, while 50 and 4,000 already
// fall back.
TEST(PreviewExport, AnUnlikelyFittingHeightFallsBackTo1500Points)
{
    EXPECT_EQ(PreviewImages::pictureHeight(50), 1'500);
    EXPECT_EQ(PreviewImages::pictureHeight(51), 51);
    EXPECT_EQ(PreviewImages::pictureHeight(3'999), 3'999);
    EXPECT_EQ(PreviewImages::pictureHeight(4'000), 1'500);
    EXPECT_EQ(PreviewImages::pictureHeight(-1), 1'500);
}

TEST(PreviewExport, WritesEachViewAtTwiceItsSizeUnderTheDarkAppearanceAndRestoresThePalette)
{
    const auto folder = makeTemporaryFolder("preview-export-");
    // Read before the export exists, because its constructor replaces the application's palette;
    // the inner block ends the export, so the check after it sees the palette restored.
    const QColor formerWindow = QApplication::palette().color(QPalette::Window);
    {
        PreviewExport pictures(folder);
        EXPECT_EQ(
            QApplication::palette().color(QPalette::Window), PreviewImages::darkPalette().color(QPalette::Window));
        auto* tall = new QLabel(QStringLiteral("A dropdown"));
        tall->setMinimumHeight(200);
        pictures.add("tall-dropdown", tall, 320);
        pictures.add("flat-page", new QLabel(QStringLiteral("flat")), 600, 20);
        auto* huge = new QLabel(QStringLiteral("huge"));
        // Above the limit of 4,000 points, so the picture is drawn 1,500 points high, which makes
        // 3,000 pixels.
        huge->setMinimumHeight(5'000);
        pictures.add("huge-page", huge, 100);
        pictures.writeAll();
    }
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), formerWindow);

    const QImage tall(QString::fromStdString((folder / "tall-dropdown.png").string()));
    ASSERT_FALSE(tall.isNull());
    EXPECT_EQ(tall.width(), 640);
    EXPECT_EQ(tall.height(), 400);
    // A pixel near the corner lies clear of the label's text, so it shows the background alone.
    EXPECT_EQ(tall.pixelColor(2, 2), PreviewImages::darkPalette().color(QPalette::Window));
    EXPECT_EQ(std::filesystem::status(folder / "tall-dropdown.png").permissions() & std::filesystem::perms::others_read,
        std::filesystem::perms::none);

    const QImage flat(QString::fromStdString((folder / "flat-page.png").string()));
    ASSERT_FALSE(flat.isNull());
    EXPECT_EQ(flat.width(), 1'200);
    EXPECT_GT(flat.height(), 100) << "its fitting height with the inset";
    // The fallback height would give exactly 3,000 pixels, so the two bounds together show that
    // the fitting height was over 50 points and was used.
    EXPECT_LT(flat.height(), 3'000);

    const QImage huge(QString::fromStdString((folder / "huge-page.png").string()));
    EXPECT_EQ(huge.size(), QSize(200, 3'000)) << "4,000 points or more is drawn 1,500 high";
    std::filesystem::remove_all(folder);
}

// A view whose content changed after it was last laid out (a dropdown rebuilds its blocks at each
// reading) is drawn at its new height, not at the one its window measured before.
TEST(PreviewExport, AViewThatShrankSinceItWasLaidOutIsDrawnAtItsNewHeight)
{
    const auto folder = makeTemporaryFolder("preview-shrank-");
    {
        PreviewExport pictures(folder);
        auto* view = new QWidget;
        auto* column = new QVBoxLayout(view);
        // Without margins the view is exactly as high as its block, so 100 points must give 200
        // pixels.
        column->setContentsMargins(0, 0, 0, 0);
        auto* block = new QLabel(QStringLiteral("A list that was longer"));
        block->setFixedHeight(300);
        column->addWidget(block);
        pictures.add("system-dropdown", view, 320);
        // Lets the view be laid out at 300 points before the block shrinks; without this turn
        // there might be no stale height to draw by mistake.
        QCoreApplication::processEvents();
        block->setFixedHeight(100);
        pictures.writeAll();
    }
    const QImage picture(QString::fromStdString((folder / "system-dropdown.png").string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.height(), 200) << "100 points at twice the size";
    std::filesystem::remove_all(folder);
}

// A second export asked while the first still runs writes the same files again, in the dark
// appearance to the end, whichever ends first; the palette of before comes back after the last.
TEST(PreviewExport, ASecondExportWhileOneRunsOverwritesTheSameFilesInTheDark)
{
    const auto folder = makeTemporaryFolder("preview-twice-");
    const QColor formerWindow = QApplication::palette().color(QPalette::Window);
    const QColor dark = PreviewImages::darkPalette().color(QPalette::Window);
    // If the two colours were equal, the palette checks below could not tell dark from restored.
    ASSERT_NE(formerWindow, dark);
    // Loads the file anew at each call, so it gives whichever picture was written last.
    const auto picture = [&] { return QImage(QString::fromStdString((folder / "weather-dropdown.png").string())); };
    const auto dropdown = [](int height) {
        auto* view = new QLabel(QStringLiteral("A dropdown"));
        view->setMinimumHeight(height);
        return view;
    };

    // Held by pointer so that the test decides when each export ends: the first goes while the
    // second still has its picture to write.
    auto first = std::make_unique<PreviewExport>(folder);
    first->add("weather-dropdown", dropdown(200), 320);
    auto second = std::make_unique<PreviewExport>(folder);
    second->add("weather-dropdown", dropdown(300), 320);
    first->writeAll();
    EXPECT_EQ(picture().height(), 400);
    first.reset();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), dark) << "the second export still runs";

    second->writeAll();
    const QImage again = picture();
    EXPECT_EQ(again.height(), 600) << "the second export's picture replaced the first's";
    EXPECT_EQ(again.pixelColor(2, 2), dark);
    second.reset();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), formerWindow);
    std::filesystem::remove_all(folder);
}

// The export draws one picture per turn of the event loop, so the program answers in between: a
// timer that fires at every turn sees the folder with the first picture alone.
TEST(PreviewExport, WritesOnePicturePerTurnOfTheEventLoopAndDeletesItself)
{
    const auto folder = makeTemporaryFolder("preview-steps-");
    const auto written = [&folder] {
        return int(std::filesystem::exists(folder / "first.png")) + int(std::filesystem::exists(folder / "second.png"));
    };
    {
        // Driven by hand first: writeNext writes one picture and returns true, and returns false
        // once none is left.
        PreviewExport direct(folder);
        direct.add("first", new QLabel(QStringLiteral("first")), 200);
        direct.add("second", new QLabel(QStringLiteral("second")), 200);
        EXPECT_TRUE(direct.writeNext());
        EXPECT_TRUE(std::filesystem::exists(folder / "first.png"));
        EXPECT_EQ(written(), 1);
        EXPECT_TRUE(direct.writeNext());
        EXPECT_EQ(written(), 2);
        EXPECT_FALSE(direct.writeNext()) << "nothing is left";
    }
    // The count must start at 0 again for the run through the event loop.
    std::filesystem::remove(folder / "first.png");
    std::filesystem::remove(folder / "second.png");

    // Made with new because the export deletes itself when done; an object on the stack would be
    // destroyed twice.
    auto* pictures = new PreviewExport(folder);
    const QPointer<PreviewExport> alive(pictures);
    pictures->add("first", new QLabel(QStringLiteral("first")), 200);
    pictures->add("second", new QLabel(QStringLiteral("second")), 200);
    std::vector<int> seen;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        // Notes the count only when it changes. Two pictures written in one turn would leave 0, 2
        // instead of 0, 1, 2.
        if (seen.empty() || seen.back() != written())
            seen.push_back(written());
    });
    turn.start(0);
    QEventLoop loop;
    QObject::connect(pictures, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Bounds the wait: if the export never ends, the loop still quits and the checks below fail
    // instead of the test hanging.
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    pictures->start();
    loop.exec();
    turn.stop();
    EXPECT_EQ(seen, (std::vector<int> { 0, 1, 2 })) << "each picture in its own turn";
    EXPECT_TRUE(alive.isNull()) << "the export deletes itself after the last picture";
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tallyvane
