#include "Tallyvane/Overview/BriefingTimeText.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace tallyvane {

std::string BriefingTimeText::shortTime(Date time) const
{
    return format.shortTime(time);
}

std::string BriefingTimeText::whenText(Date time, Date reference) const
{
    if (calendar.isSameDay(time, reference))
        return shortTime(time);
    return format.abbreviatedWeekday(time) + " " + shortTime(time);
}

std::string BriefingTimeText::hourText(Date time) const
{
    // The short time format without its minutes and seconds (and the separators before them). The
    // pattern is compiled once for each thread: compiling it cost more than the formatting.
    static thread_local const QRegularExpression minutesAndSeconds(QStringLiteral("[^\\w\\s']?\\s*(mm|m|ss|s)"));
    QString pattern = format.locale.timeFormat(QLocale::ShortFormat);
    pattern.remove(minutesAndSeconds);
    pattern = pattern.trimmed();
    const auto milliseconds = static_cast<qint64>(std::floor(unixSeconds(time) * 1000));
    const auto local = QDateTime::fromMSecsSinceEpoch(milliseconds, format.zone).time();
    return format.locale.toString(local, pattern).toStdString();
}

} // namespace tallyvane
