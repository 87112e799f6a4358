#pragma once

#include <cstddef>
#include <exception>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "MeterCore/MeterError.h"

namespace tallyvane {

// What a loop gets back from a call it ran on a worker: the value, the exception the call threw,
// or nothing because the loop was cancelled before the call returned. A call without a result
// yields std::monostate.
template <class T> class WorkResult {
public:
    static WorkResult cancelled() { return WorkResult(); }
    static WorkResult success(T value) { return WorkResult(std::move(value)); }
    static WorkResult failure(std::exception_ptr error) { return WorkResult(std::move(error)); }

    bool isCancelled() const { return m_outcome.index() == kCancelled; }
    bool ok() const { return m_outcome.index() == kValue; }
    // The call's exception; Cancelled when the loop was cancelled; empty after a success.
    std::exception_ptr error() const
    {
        if (m_outcome.index() == kError)
            return std::get<kError>(m_outcome);
        return isCancelled() ? std::make_exception_ptr(Cancelled()) : std::exception_ptr();
    }
    // The sentence of error() (its what()); empty after a success.
    std::string errorText() const
    {
        try {
            if (auto failure = error())
                std::rethrow_exception(failure);
        } catch (const std::exception& exception) {
            return exception.what();
        } catch (...) {
            return "Unknown error";
        }
        return {};
    }
    // The value; otherwise rethrows error().
    T& value()
    {
        if (!ok())
            std::rethrow_exception(error());
        return std::get<kValue>(m_outcome);
    }

private:
    struct NotReturned { };
    static constexpr std::size_t kCancelled = 0;
    static constexpr std::size_t kValue = 1;
    static constexpr std::size_t kError = 2;

    WorkResult() = default;
    explicit WorkResult(T value)
        : m_outcome(std::in_place_index<kValue>, std::move(value))
    {
    }
    explicit WorkResult(std::exception_ptr error)
        : m_outcome(std::in_place_index<kError>, std::move(error))
    {
    }

    std::variant<NotReturned, T, std::exception_ptr> m_outcome;
};

// The value type a worker call yields: its result, or std::monostate for a call without one.
template <class Call>
using WorkValue = std::conditional_t<std::is_void_v<std::invoke_result_t<Call&, std::stop_token>>, std::monostate,
    std::invoke_result_t<Call&, std::stop_token>>;

} // namespace tallyvane
