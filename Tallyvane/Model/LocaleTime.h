#pragma once

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <string>

#include "MeterCore/Date.h"

// Instants as the user's locale writes them, for the model and the texts the cores make.
namespace tallyvane::LocaleTime {

// The instant on the zone's clock; one that is not finite reads as the epoch.
QDateTime inZone(Date date, const QTimeZone& zone);

// The locale's short time, hours and minutes: "3:45 PM", "15:45".
std::string shortTime(
    Date date, const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace tallyvane::LocaleTime
