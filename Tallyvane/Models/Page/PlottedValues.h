#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace tallyvane {

// A mark's plotted values as assistive technology reads them, each under its name:
// "Hours 36.5, Used 42%".
inline std::string plottedValues(std::initializer_list<std::pair<std::string_view, std::string>> values)
{
    std::string text;
    for (const auto& [name, value] : values) {
        if (!text.empty())
            text += ", ";
        text.append(name).append(" ").append(value);
    }
    return text;
}

} // namespace tallyvane
