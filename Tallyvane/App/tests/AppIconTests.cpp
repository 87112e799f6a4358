#include <cstdlib>

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include "Tallyvane/App/AppIcon.h"

namespace tallyvane {
namespace {

TEST(AppIcon, DrawsTheVaneAtEverySizeAskedFor)
{
    const QIcon icon = AppIcon::icon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> offered = icon.availableSizes();
    for (const int side : { 16, 22, 24, 32, 48, 64, 72, 128, 144, 256 })
        EXPECT_TRUE(offered.contains(QSize(side, side))) << side;

    // Offered sizes and one between them: a picture of exactly that size, drawn: the rounded
    // ground covers the middle and leaves the corners clear, and the white mast stands in the
    // middle column.
    for (const int side : { 16, 48, 40, 256 }) {
        const QImage image = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(side, side)) << side;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << side;
        EXPECT_EQ(qAlpha(image.pixel(side / 2, side * 3 / 4)), 255) << side;
        if (side < 40)
            continue; // the mast is a blurred pixel wide there
        const QRgb mast = image.pixel(side / 2, side * 100 / 256);
        EXPECT_GT(qRed(mast), 200) << side;
        EXPECT_GT(qBlue(mast), 200) << side;
    }
}

TEST(AppIcon, KeepsNoPictureBetweenRequests)
{
    // The program holds its icon for its whole run; a picture kept for each size would stay
    // resident with it. Each request draws a fresh one.
    const QIcon icon = AppIcon::icon();
    const QPixmap first = icon.pixmap(QSize(256, 256));
    const QPixmap second = icon.pixmap(QSize(256, 256));
    EXPECT_NE(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(first.toImage(), second.toImage());
}

TEST(AppIcon, ADisabledIconLooksDisabled)
{
    const QIcon icon = AppIcon::icon();
    const QImage normal = icon.pixmap(QSize(48, 48), QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(48, 48), QIcon::Disabled).toImage();
    ASSERT_EQ(disabled.size(), normal.size());
    EXPECT_NE(disabled.convertToFormat(QImage::Format_ARGB32), normal.convertToFormat(QImage::Format_ARGB32));
    // The style greys it: the blue ground loses its colour.
    const QRgb ground = disabled.convertToFormat(QImage::Format_ARGB32).pixel(24, 40);
    EXPECT_LT(std::abs(qRed(ground) - qBlue(ground)), 40);
}

} // namespace
} // namespace tallyvane
