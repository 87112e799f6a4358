#pragma once

#include <QIconEngine>

namespace tallyvane {

// An icon with no pictures: set on a window, it sends the window system no icon.
class PicturelessIcon final : public QIconEngine {
public:
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override { }
    QPixmap pixmap(const QSize&, QIcon::Mode, QIcon::State) override { return {}; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {}; }
    QString key() const override { return QStringLiteral("TallyvanePicturelessIcon"); }
    QIconEngine* clone() const override { return new PicturelessIcon; }
};

} // namespace tallyvane
