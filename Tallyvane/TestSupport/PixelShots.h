#pragma once

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdlib>

namespace tallyvane {

// Keeps a picture a test measured, for a person to look at, when TALLYVANE_PIXEL_SHOTS names a
// folder; otherwise does nothing.
inline void keepPixelShot(const QImage& image, const QString& name)
{
    const char* folder = std::getenv("TALLYVANE_PIXEL_SHOTS");
    if (!folder || !*folder)
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    image.save(QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".png")));
}

} // namespace tallyvane
