// The JSON guard decides for every document from outside or from disk. Whatever it accepts must be
// exactly what the library itself reads from the same text, and it must refuse only text that is
// not JSON or nests deeper than the limit; the settings record reads through it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "MeterCore/AppSettings.h"
#include "MeterCore/JsonGuard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto guarded = parseWithinDepth(text);
    if (guarded) {
        // Only now is the text known to be shallow enough to hand to the library unguarded.
        if (*guarded != nlohmann::json::parse(text, nullptr, false))
            __builtin_trap();
    } else if (nestsWithin(text, kMaxJsonDepth)) {
        if (!nlohmann::json::parse(text, nullptr, false).is_discarded())
            __builtin_trap();
    }
    (void)AppSettings::load(std::string(text));
    return 0;
}
