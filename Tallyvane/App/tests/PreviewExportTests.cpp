#include "Tallyvane/App/PreviewExport.h"

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/tests/support/TemporaryFolder.h"

namespace tallyvane {
namespace {

using std::chrono::milliseconds;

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
        huge->setMinimumHeight(5'000);
        pictures.add("huge-page", huge, 100);
        pictures.writeAll();
    }
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), formerWindow);

    const QImage tall(QString::fromStdString((folder / "tall-dropdown.png").string()));
    ASSERT_FALSE(tall.isNull());
    EXPECT_EQ(tall.width(), 640);
    EXPECT_EQ(tall.height(), 400);
    EXPECT_EQ(tall.pixelColor(2, 2), PreviewImages::darkPalette().color(QPalette::Window));
    EXPECT_EQ(std::filesystem::status(folder / "tall-dropdown.png").permissions() & std::filesystem::perms::others_read,
        std::filesystem::perms::none);

    const QImage flat(QString::fromStdString((folder / "flat-page.png").string()));
    ASSERT_FALSE(flat.isNull());
    EXPECT_EQ(flat.width(), 1'200);
    EXPECT_GT(flat.height(), 100) << "its fitting height with the inset";
    EXPECT_LT(flat.height(), 3'000);

    const QImage huge(QString::fromStdString((folder / "huge-page.png").string()));
    EXPECT_EQ(huge.size(), QSize(200, 3'000)) << "4,000 points or more is drawn 1,500 high";
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tallyvane
