#pragma once

#include "MeterCore/Calendar.h"
#include "MeterCore/Date.h"

// Instants the weather tests are written in: UTC wall-clock times.
inline tallyvane::Date utc(int year, int month, int day, int hour = 0, int minute = 0, double second = 0)
{
    return tallyvane::Calendar::utc().instant(year, month, day, hour, minute, second);
}
