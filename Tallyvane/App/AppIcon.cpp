#include "Tallyvane/App/AppIcon.h"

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

QIcon icon()
{
    registerAppIcon();
    QSvgRenderer drawing(QStringLiteral(":/app-icon/tallyvane.svg"));
    QIcon made;
    if (!drawing.isValid())
        return made;
    for (const int side : { 16, 22, 24, 32, 48, 64, 72, 128, 144, 256 }) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawing.render(&painter);
        painter.end();
        made.addPixmap(QPixmap::fromImage(image));
    }
    return made;
}

} // namespace tallyvane::AppIcon
