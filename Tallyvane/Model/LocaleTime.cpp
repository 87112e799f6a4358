#include "Tallyvane/Model/LocaleTime.h"

#include <QRegularExpression>

#include <cmath>

namespace tallyvane::LocaleTime {

QDateTime inZone(Date date, const QTimeZone& zone)
{
    const auto milliseconds = std::floor(unixSeconds(date) * 1000);
    return QDateTime::fromMSecsSinceEpoch(std::isfinite(milliseconds) ? qint64(milliseconds) : 0, zone);
}

std::string shortTime(Date date, const QLocale& locale, const QTimeZone& zone)
{
    // Without the seconds some locales ("C" among them) put in their short format.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[:.]ss?")));
    return locale.toString(inZone(date, zone).time(), format).toStdString();
}

} // namespace tallyvane::LocaleTime
