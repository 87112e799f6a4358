/*
 * Feeds oversized and deeply nested JSON to two parsers of outside data and expects each to refuse
 * it within a memory bound.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "BandwidthCore/NetworkIdentity.h"
#include "BandwidthCore/SpeedTestError.h"
#include "BandwidthCore/SpeedTestRunner.h"
#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/tests/support/HostileJson.h"

using namespace tallyvane;

// The geolocation answer and the speed-test tool's report, fed 8 MiB of "[" and a document nested
// 100,000 levels deep: refused without a crash and without holding a frame per level.
TEST(BandwidthDeepDocuments, AreRefusedWithBoundedMemory)
{
    // A failed request gives the same value that a refused document must give, so it serves as the
    // yardstick.
    const auto unavailable = NetworkIdentity::publicNetworkInfo(HttpResponse { 500, {}, "" });
    // The first text never closes its brackets.
    for (const std::string& text : { std::string(8 << 20, '['), deepArrays(100'000) }) {
        const HttpResponse response { 200, {}, text };
        // The lambdas capture text and response by reference, so they must run within this
        // iteration.
        const struct {
            const char* name;
            std::function<bool()> refuses;
        } entryPoints[] = {
            { "geolocation", [&] { return NetworkIdentity::publicNetworkInfo(response) == unavailable; } },
            { "speed-test report",
                [&] {
                    // Only SpeedTestError counts as a refusal; another exception type escapes.
                    try {
                        SpeedTestRunner::result(text, std::nullopt, dateFromUnixSeconds(0));
                        return false;
                    } catch (const SpeedTestError&) {
                        return true;
                    }
                } },
        };
        for (const auto& entry : entryPoints) {
            SCOPED_TRACE(std::string(entry.name) + ", " + std::to_string(text.size()) + " bytes");
            expectRefusedWithBoundedMemory(entry.refuses, text.size());
        }
    }
}
