#pragma once

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QString>

#include <cstdlib>

namespace tallyvane {

// Keeps a picture a test measured, for a person to look at, when TALLYVANE_PIXEL_SHOTS names a
// folder; otherwise does nothing. The name may come from a widget or its text: every run of
// characters other than letters and digits becomes one "-", so it stays one file in that folder.
inline void keepPixelShot(const QImage& image, QString name)
{
    const char* folder = std::getenv("TALLYVANE_PIXEL_SHOTS");
    if (!folder || !*folder)
        return;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    QDir().mkpath(QString::fromLocal8Bit(folder));
    image.save(QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".png")));
}

} // namespace tallyvane
