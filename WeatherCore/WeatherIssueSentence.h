#pragma once

#include <exception>
#include <string>

// The one sentence a failed fetch step shows the user. Only our own sentences come out: the text
// of a parser's or a library's exception (which may quote response bytes) is never passed on.
namespace tallyvane::WeatherIssueSentence {

// MeterError and KeyedWeatherFailure give their sentence; a JSON reader's error reads as an
// unreadable weather answer; transport errors get a sentence by kind; anything else a generic one.
std::string of(const std::exception_ptr& error);

} // namespace tallyvane::WeatherIssueSentence
