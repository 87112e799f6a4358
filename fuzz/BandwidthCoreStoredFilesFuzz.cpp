// The bandwidth and system stores' files are local input that anything of the user's may have
// damaged: the first byte picks the decoder, the rest is the file. Whatever decodes also encodes;
// anything else must end in the decoder's own error, never in a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "BandwidthCore/ActivityBucket.h"
#include "BandwidthCore/BandwidthEvent.h"
#include "BandwidthCore/SpeedTestResult.h"
#include "BandwidthCore/TrafficArchive.h"
#include "BandwidthCore/TrafficHistory.h"
#include "MeterCore/InternetCheck.h"
#include "MeterCore/JsonRecordStream.h"
#include "MeterCore/ProcessUsageArchive.h"
#include "fuzz/StoredFileFuzzing.h"

namespace {

// The store reads its files a record at a time: whatever that reader takes, the whole-document
// decoder takes too, as the same value.
template <class T> void streamedAsParsed(std::string_view file, const std::optional<T>& streamed)
{
    if (!streamed)
        return;
    std::optional<T> parsed;
    try {
        parsed = tallyvane::parseGuarded(file).get<T>();
    } catch (const tallyvane::MeterError&) {
    } catch (const nlohmann::json::exception&) {
    }
    if (parsed != streamed)
        std::abort();
}

template <class T> void listStreamedAsParsed(std::string_view file)
{
    streamedAsParsed(file, tallyvane::json_records::decodeList<T>(file));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    const auto selected = fuzzing::selectedFile(data, size);
    if (!selected)
        return 0;
    const auto [selector, file] = *selected;
    switch (selector % 7) {
    case 0:
        fuzzing::decodeStored<TrafficHistory>(file); // traffic.json
        break;
    case 1:
        fuzzing::decodeStored<TrafficArchive>(file); // the bandwidth archive
        streamedAsParsed(file, decodeTrafficArchive(file));
        break;
    case 2:
        fuzzing::decodeStored<std::vector<ActivityBucket>>(file); // app-ui-history.json
        listStreamedAsParsed<ActivityBucket>(file);
        break;
    case 3:
        fuzzing::decodeStored<std::vector<SpeedTestResult>>(file); // speed-ui-history.json
        listStreamedAsParsed<SpeedTestResult>(file);
        break;
    case 4:
        fuzzing::decodeStored<std::vector<BandwidthEvent>>(file); // network-events.json
        listStreamedAsParsed<BandwidthEvent>(file);
        break;
    case 5:
        fuzzing::decodeStored<std::vector<InternetCheck>>(file); // internet-checks.json
        break;
    case 6:
        fuzzing::decodeStored<ProcessUsageArchive>(file); // process-usage.json
        break;
    }
    return 0;
}
