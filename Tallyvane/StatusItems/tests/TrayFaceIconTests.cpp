#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include "Tallyvane/StatusItems/TrayFaceIcon.h"

namespace tallyvane {
namespace {

// A face with detail in every corner, so a scaled or shifted copy differs from a right one.
QImage patternedFace(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height() / 2), QColor(200, 40, 40));
    painter.fillRect(QRect(size.width() / 2, size.height() / 2, size.width(), size.height()), QColor(20, 90, 220, 160));
    painter.setPen(Qt::white);
    painter.drawLine(0, size.height() - 1, size.width() - 1, 0);
    return image;
}

QImage painted(const QIcon& icon, QSize area, QIcon::Mode mode)
{
    QImage image(area, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, image.rect(), Qt::AlignCenter, mode);
    return image;
}

// The panel, the XEmbed tray and a menu see the same pictures as from an icon of the face's
// picture: at the face's own size, shrunk into the small sizes the panel asks for, painted into a
// larger area, and disabled.
TEST(TrayFaceIcon, GivesWhatAnIconOfTheFacesPictureGives)
{
    for (const QSize faceSize : { QSize(16, 16), QSize(58, 22), QSize(44, 44), QSize(12, 30) }) {
        SCOPED_TRACE(testing::Message() << faceSize.width() << "x" << faceSize.height());
        const QImage face = patternedFace(faceSize);
        const QIcon ours = trayFaceIcon(face);
        const QIcon picture(QPixmap::fromImage(face));
        ASSERT_FALSE(ours.isNull());
        EXPECT_EQ(ours.availableSizes(), picture.availableSizes());
        EXPECT_TRUE(ours.availableSizes(QIcon::Disabled).isEmpty());
        for (const QSize asked : { faceSize, QSize(16, 16), QSize(22, 22), QSize(64, 64), QSize(20, 10) }) {
            SCOPED_TRACE(testing::Message() << "asked " << asked.width() << "x" << asked.height());
            EXPECT_EQ(ours.actualSize(asked), picture.actualSize(asked));
            for (const auto mode : { QIcon::Normal, QIcon::Disabled }) {
                const QImage mine = ours.pixmap(asked, mode).toImage();
                EXPECT_EQ(mine.size(), picture.actualSize(asked));
                EXPECT_EQ(mine, picture.pixmap(asked, mode).toImage());
            }
        }
        EXPECT_EQ(painted(ours, QSize(70, 50), QIcon::Normal), painted(picture, QSize(70, 50), QIcon::Normal));
        EXPECT_EQ(painted(ours, QSize(10, 10), QIcon::Disabled), painted(picture, QSize(10, 10), QIcon::Disabled));
    }
}

TEST(TrayFaceIcon, ANullFaceIsANullIcon)
{
    EXPECT_TRUE(trayFaceIcon(QImage()).isNull());
}

} // namespace
} // namespace tallyvane
