/*
 * Words a reset instant for people and reads such wording back into an instant. resetWordingPair
 * joins a countdown with the phrase from absoluteResetPhrase and lets the mode choose which comes
 * first; parseGeminiResetDate goes the other way, from a provider's sentence to a Date. Both
 * directions take their calendar days from the given format, so the zone set there decides what
 * counts as today.
 */
#include "Tallyvane/Models/ResetWording.h"

#include <QLocale>
#include <QString>

#include <cmath>

#include <fmt/format.h>

#include "Tallyvane/Models/ModelTexts.h"

namespace tallyvane::ModelTexts {

namespace {

Date dateOf(const QDateTime& local)
{
    return dateFromUnixSeconds(static_cast<double>(local.toMSecsSinceEpoch()) / 1000);
}

// A parsed date and time stand in the zone only when the zone has that wall-clock time (not in a
// skipped hour).
std::optional<Date> inZoneExactly(QDate day, QTime time, const QTimeZone& zone)
{
    // Qt may shift a time that falls in a skipped hour instead of refusing it, so the result is
    // compared with what was asked for.
    const QDateTime local(day, time, zone);
    if (!local.isValid() || local.date() != day || local.time() != time)
        return std::nullopt;
    return dateOf(local);
}

} // namespace

std::string ordinalDayText(Date date, const ModelTimeFormat& format)
{
    const int day = format.local(date).date().day();
    const char* suffix = "th";
    // 11, 12 and 13 keep "th" despite their last digit, while 21 becomes "21st".
    if (day < 11 || day > 13) {
        switch (day % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return fmt::format("{}{}", day, suffix);
}

std::string absoluteResetPhrase(Date reset, Date now, const ModelTimeFormat& format, const Clock& clock)
{
    // Rounding comes before the day is chosen, so that the day and the time in the phrase belong
    // to the same instant.
    const Date date = roundedToMinute(reset);
    // "Today" is the clock's day, also for texts worded at another instant; the day count is now's.
    if (format.daysBetween(clock.now(), date) == 0)
        return "today at " + format.shortTime(date);
    // One to six days ahead a weekday is unambiguous; at seven it would be today's own name, so
    // the month takes over, as it does for past days.
    const auto days = format.daysBetween(now, date);
    const std::string lead = days >= 1 && days <= 6 ? format.fullWeekday(date) : format.abbreviatedMonth(date);
    return "on " + lead + " " + ordinalDayText(date, format) + " at " + format.shortTime(date);
}

ResetWordingPair resetWordingPair(
    Date reset, Date now, ResetDisplayMode mode, const ModelTimeFormat& format, const Clock& clock)
{
    const bool future = reset > now;
    const std::string phrase = absoluteResetPhrase(reset, now, format, clock);
    const std::string countdown = future ? "Resets in " + resetCountdownText(now, reset) : "Reset due";
    // The first text is the one the mode asks for, the second its counterpart.
    if (mode == ResetDisplayMode::absolute)
        return { "Resets " + phrase, countdown };
    if (future)
        return { countdown, "Resets " + phrase };
    return { "Reset due", "Expected reset " + phrase };
}

std::optional<Date> parseGeminiResetDate(std::string_view text, Date now, const ModelTimeFormat& format)
{
    // A fixed English locale lets month names and AM/PM parse whatever language the system uses.
    const QLocale posix(QLocale::English, QLocale::UnitedStates);
    const QDateTime present = format.local(now);
    const QString sentence = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));

    // The sentence has no year, and Qt would assume 1900, which has no 29 February. Padding to
    // four digits suits the yyyy field.
    const QString withYear
        = sentence + QStringLiteral(" ") + QString::number(present.date().year()).rightJustified(4, u'0');
    const QDateTime dated = posix.toDateTime(withYear, QStringLiteral("'Resets' MMM d 'at' h:mm AP yyyy"));
    if (dated.isValid())
        return inZoneExactly(dated.date(), dated.time(), format.zone);

    const QTime time = posix.toTime(sentence, QStringLiteral("'Resets at' h:mm AP"));
    if (!time.isValid())
        return std::nullopt;
    const QTime minute(time.hour(), time.minute());
    const auto today = inZoneExactly(present.date(), minute, format.zone);
    if (!today)
        return std::nullopt;
    // A time equal to now still counts as today. At 15:00, "Resets at 2:00 PM" moves on to
    // tomorrow, by calendar day and not by 24 hours, so it stays 14:00 across a clock change.
    if (!(*today < now))
        return today;
    return inZoneExactly(present.date().addDays(1), minute, format.zone);
}

} // namespace tallyvane::ModelTexts
