/*
 * Gives each menu style its stored text, its title and its description, and finds the style again
 * from the stored text. The search compares with the very texts that are written out, so both
 * directions stay in step.
 */
#include "Tallyvane/System/SystemMenuStyle.h"

namespace tallyvane::SystemMenuStyles {

std::string_view rawValue(SystemMenuStyle style)
{
    switch (style) {
    case SystemMenuStyle::graph:
        return "graph";
    case SystemMenuStyle::numbers:
        return "numbers";
    case SystemMenuStyle::compact:
        // Leaving the switch here lets the final return also cover a value outside the
        // enumerators.
        break;
    }
    return "compact";
}

std::optional<SystemMenuStyle> fromRawValue(std::string_view text)
{
    // The match is exact, so "Graph" finds nothing while "graph" does. A style left out of this
    // array could be written but not read back.
    for (const auto style : all)
        if (rawValue(style) == text)
            return style;
    return std::nullopt;
}

std::string_view title(SystemMenuStyle style)
{
    switch (style) {
    case SystemMenuStyle::graph:
        return "Graph";
    case SystemMenuStyle::numbers:
        return "Numbers";
    case SystemMenuStyle::compact:
        break;
    }
    return "Compact";
}

std::string_view detail(SystemMenuStyle style)
{
    switch (style) {
    case SystemMenuStyle::graph:
        return "CPU history bars and a memory-pressure bar";
    case SystemMenuStyle::numbers:
        return "CPU %, memory pressure and swap";
    case SystemMenuStyle::compact:
        break;
    }
    return "CPU and memory with chip icons; memory turns amber under pressure";
}

} // namespace tallyvane::SystemMenuStyles
