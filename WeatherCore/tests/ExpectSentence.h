#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "MeterCore/MeterError.h"

// The sentence of MeterError::invalid(detail).
inline std::string invalidSentence(const std::string& detail)
{
    return "Response changed or could not be read (" + detail + ").";
}

// The call must fail with a MeterError whose user-facing sentence is exactly `sentence`.
inline void expectSentence(const std::function<void()>& call, const std::string& sentence)
{
    try {
        call();
        ADD_FAILURE() << "no error, expected: " << sentence;
    } catch (const tallyvane::MeterError& error) {
        EXPECT_EQ(error.sentence(), sentence);
    }
}
