// The legacy helper's snapshot file and ps output come from other programs: any bytes must decode
// or be refused without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "SystemCore/HelperSnapshot.h"
#include "SystemCore/LocalProcessCollector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto snapshot = HelperSnapshots::decode(bytes, dateFromUnixSeconds(1'700'000'000))) {
        const auto rows = HelperSnapshots::index(*snapshot);
        ProcessReading reading;
        for (const auto& [identity, row] : rows)
            HelperSnapshots::overlay(reading, *row, identity.start % 2 == 0);
    }
    (void)LocalProcessCollector::parseOthers(bytes, 1000, {});
    (void)LocalProcessCollector::memoryBytes(bytes.substr(0, 64));
    return 0;
}
