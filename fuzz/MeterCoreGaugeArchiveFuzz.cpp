// Decodes the gauge archive file; whatever decodes must encode, and decode again to the same archive.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/GaugeArchive.h"

using namespace tallyvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<GaugeArchive> archive;
    try {
        archive = GaugeArchive::decode(text);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    // A decoded archive holds only what can be stored: encoding must not throw.
    if (GaugeArchive::decode(archive->encode()) != *archive)
        __builtin_trap();
    return 0;
}
