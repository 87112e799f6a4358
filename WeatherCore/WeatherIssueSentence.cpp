/*
 * Maps a captured exception to one fixed or self-written sentence, by rethrowing it and letting
 * the catch clauses sort it by type. Transport errors are sorted further by their kind.
 */
#include "WeatherCore/WeatherIssueSentence.h"

#include <nlohmann/json.hpp>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/KeyedWeather.h"

namespace tallyvane::WeatherIssueSentence {

namespace {
std::string transportSentence(TransportError::Kind kind)
{
    switch (kind) {
    case TransportError::Kind::connection:
        return "The weather service could not be reached.";
    case TransportError::Kind::timedOut:
        return "The weather service did not answer in time.";
    case TransportError::Kind::tls:
        return "The secure connection to the weather service failed.";
    case TransportError::Kind::other:
        break;
    }
    // Reached by the other kind, and by any value the switch does not name.
    return "The weather request failed.";
}
} // namespace

std::string of(const std::exception_ptr& error)
{
    try {
        // The pointer must hold an exception, since rethrowing a null one is undefined behaviour.
        std::rethrow_exception(error);
    } catch (const MeterError& failure) {
        return failure.sentence();
    } catch (const KeyedWeatherFailure& failure) {
        return failure.what();
    } catch (const nlohmann::json::exception&) {
        // The caught exception is left unnamed because its text must not reach the user.
        return MeterError::invalid("weather JSON").sentence();
    } catch (const TransportError& failure) {
        return transportSentence(failure.kind());
    } catch (...) {
        return "The weather request failed.";
    }
}

} // namespace tallyvane::WeatherIssueSentence
