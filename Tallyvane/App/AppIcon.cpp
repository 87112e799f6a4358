#include "Tallyvane/App/AppIcon.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The drawing is compiled into this static library, whose resources register only when asked.
static void registerAppIcon()
{
    Q_INIT_RESOURCE(AppIcon);
}

namespace tallyvane::AppIcon {

namespace {

const QString kDrawing = QStringLiteral(":/app-icon/tallyvane.svg");

// Draws the icon when a size is asked for and keeps no picture: the program holds its icon for its
// whole run, while the window that shows it is closed most of that time, and ten pictures from 16
// to 256 px would stay resident for nothing (about half a megabyte). The drawing is read once: a
// window is handed every size at once, and reading it again for each cost more than drawing it.
class DrawnIcon final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        if (!m_drawing)
            m_drawing = std::make_unique<QSvgRenderer>(kDrawing);
        m_drawing->render(painter, rect);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (size.isEmpty())
            return {};
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, image.rect(), mode, state);
        painter.end();
        if (mode == QIcon::Normal)
            return QPixmap::fromImage(std::move(image));
        // The style's look of a disabled or selected icon, as for any icon made of pictures.
        return QIcon(QPixmap::fromImage(std::move(image))).pixmap(size, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return { side, side };
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : { 16, 22, 24, 32, 48, 64, 72, 128, 144, 256 })
            sizes.append(QSize(side, side));
        return sizes;
    }

    QString key() const override { return QStringLiteral("TallyvaneDrawnIcon"); }
    QIconEngine* clone() const override { return new DrawnIcon; }

private:
    std::unique_ptr<QSvgRenderer> m_drawing;
};

} // namespace

QIcon icon()
{
    registerAppIcon();
    if (!QSvgRenderer(kDrawing).isValid())
        return {};
    return QIcon(new DrawnIcon);
}

} // namespace tallyvane::AppIcon
