// Provider replies and the ledger cache file are outside input: any bytes must be read or refused
// with the readers' own errors, never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "ModelsCore/AccountAnalysisParser.h"
#include "ModelsCore/LocalUsageLedger.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Date now = dateFromUnixSeconds(1'714'521'600);
    const auto guarded = [](auto call) {
        try {
            call();
        } catch (const MeterError&) {
        } catch (const nlohmann::json::exception&) {
        }
    };
    guarded([&] { (void)AccountAnalysisParser::codexActivity(bytes, now); });
    guarded([&] { (void)AccountAnalysisParser::codexAllowanceDetails(bytes, now); });
    guarded([&] { (void)AccountAnalysisParser::claudeProductActivity(bytes, true, now); });
    guarded([&] { (void)ledgerFromJson(parseGuarded(bytes)); });
    (void)AccountAnalysisParser::dayDate(bytes);
    return 0;
}
