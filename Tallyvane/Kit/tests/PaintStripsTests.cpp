#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <gtest/gtest.h>

#include "Tallyvane/Kit/Hairline.h"
#include "Tallyvane/Kit/PaintStrips.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Kit/tests/ImageDifference.h"

namespace tallyvane {
namespace {

// How much Qt's thread pools ran: the context switches of every pooled thread of this process,
// summed (a pool thread that started since counts all of its own). Painting that hands nothing to
// a pool leaves it unchanged.
long pooledSwitches()
{
    long switches = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = QStringLiteral("/proc/self/task/") + task;
        QFile name(folder + QStringLiteral("/comm"));
        if (!name.open(QIODevice::ReadOnly) || !name.readAll().startsWith("Thread (pooled)"))
            continue;
        QFile status(folder + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:"))
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return switches;
}

// The same once the pool's threads went back to waiting after work handed to them before (a
// reference drawn by Qt's own, pooled, paint): unchanged over 50 ms, or after a second.
long settledPooledSwitches()
{
    long last = pooledSwitches();
    for (int wait = 0; wait < 20; ++wait) {
        QThread::msleep(50);
        const long now = pooledSwitches();
        if (now == last)
            break;
        last = now;
    }
    return last;
}

QImage blank(QSize size, qreal ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

const QColor kFill(40, 90, 200, 30);
const QColor kBorder(20, 20, 20, 70);

// The panel as one unclipped paint draws it: the rounded fill and the ring of its border.
void panelShape(QPainter& painter, QRectF bounds, double radius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kFill);
    painter.drawRoundedRect(bounds, radius, radius);
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(bounds, radius, radius);
    ring.addRoundedRect(bounds.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    painter.setBrush(kBorder);
    painter.drawPath(ring);
}

TEST(PaintStrips, ATallPanelIsPaintedOnThisThreadAsOnePaintWouldPaintIt)
{
    // At a device ratio above one Qt's antialiased rasteriser writes many more spans a device row
    // of the border ring: there the strips keep the pixels, not the whole paint on this thread.
    struct Case {
        QSize size;
        double radius;
        qreal ratio;
        bool onThisThread;
    };
    for (const auto& [size, radius, ratio, onThisThread] :
        { Case { { 640, 420 }, 8, 1, true }, Case { { 300, 700 }, 12, 1, true }, Case { { 500, 300 }, 12, 2, false },
            Case { { 300, 250 }, 10, 1.5, false }, Case { { 120, 40 }, 6, 1, true } }) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " at " << ratio);
        RoundedPanel panel({ .radius = radius, .fill = [] { return kFill; }, .border = [] { return kBorder; } });
        panel.resize(size);
        QImage expected = blank(size, ratio);
        {
            QPainter painter(&expected);
            panelShape(painter, QRectF(QPoint(), size), radius);
        }
        QImage painted = blank(size, ratio);
        const long before = settledPooledSwitches();
        panel.render(&painted, {}, {}, QWidget::RenderFlags());
        if (onThisThread) {
            EXPECT_EQ(pooledSwitches(), before) << "Qt's thread pool filled part of the panel";
        }
        EXPECT_EQ(largestChannelDifference(painted, expected), 0);
        EXPECT_EQ(qAlpha(painted.pixel(painted.width() / 2, painted.height() / 2)), kFill.alpha());

        // A child's redraw: the panel paints behind that part alone, the same pixels there, whether
        // the part lies between the rounded ends or reaches into one.
        const QRect middle(size.width() / 4, size.height() / 3, size.width() / 2, size.height() / 3);
        const QRect acrossTheTop(0, 2, size.width(), size.height() / 2);
        for (const QRect& asked : { middle, acrossTheTop }) {
            QImage part = blank(size, ratio);
            panel.render(&part, asked.topLeft(), QRegion(asked), QWidget::RenderFlags());
            // Within the part's device rows (at a fractional ratio its edge rows are partly its).
            const QRect device = QRect(asked.topLeft() * ratio, asked.size() * ratio).adjusted(1, 1, -1, -1);
            EXPECT_EQ(largestChannelDifference(part.copy(device), expected.copy(device)), 0);
            const QPoint outside(size.width() / 2, 1);
            EXPECT_NE(expected.pixel(outside * ratio), 0u);
            EXPECT_EQ(part.pixel(outside * ratio), 0u);
        }
    }
}

TEST(PaintStrips, StripsMeetWithoutARowPaintedTwiceOrLeftOut)
{
    // A translucent fill shows a row painted twice (darker) or left out (clear).
    for (const qreal ratio : { 1.0, 1.25, 1.5, 2.0 })
        for (const QPointF offset : { QPointF(0, 0), QPointF(0, 3), QPointF(0, 7.2) }) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << " offset " << offset.y());
            QImage image = blank({ 50, 300 }, ratio);
            QPainter painter(&image);
            painter.translate(offset);
            int calls = 0;
            paintInStrips(painter, QRect(0, 0, 50, 280), [&] {
                ++calls;
                painter.fillRect(QRect(0, 0, 50, 280), QColor(0, 0, 255, 100));
            });
            painter.end();
            EXPECT_GT(calls, 1);
            const int first = int(std::ceil(offset.y() * ratio)) + 1;
            const int last = int(std::floor((280 + offset.y()) * ratio)) - 2;
            for (int row = first; row <= last; ++row)
                ASSERT_EQ(qAlpha(image.pixel(10, row)), 100) << "device row " << row;
        }
}

TEST(Hairline, DrawsAPlainLinesPixelsOnThisThread)
{
    for (const int alpha : { 255, 64 })
        for (const QSize size : { QSize(600, 1), QSize(600, 3), QSize(150, 6), QSize(40, 2) }) {
            SCOPED_TRACE(testing::Message() << "alpha " << alpha << " " << size.width() << "x" << size.height());
            const auto paint = [&](QFrame& line) {
                QPalette palette = line.palette();
                palette.setColor(QPalette::WindowText, QColor(30, 40, 50, alpha));
                line.setPalette(palette);
                line.resize(size);
                QImage image = blank(size, 1);
                line.render(&image, {}, {}, QWidget::RenderFlags());
                return image;
            };
            QFrame plain;
            plain.setFrameShape(QFrame::HLine);
            plain.setFrameShadow(QFrame::Plain);
            const QImage expected = paint(plain);
            Hairline hairline;
            const long before = settledPooledSwitches();
            const QImage drawn = paint(hairline);
            EXPECT_EQ(pooledSwitches(), before) << "Qt's thread pool drew part of the line";
            EXPECT_EQ(drawn, expected);
            EXPECT_EQ(qAlpha(drawn.pixel(size.width() / 2, size.height() / 2)), alpha);
        }
}

} // namespace
} // namespace tallyvane
