#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/OutsideHosts.h"

namespace tallyvane::ConnectivityCheck {

// A public page that answers 200 over HTTPS while the internet is reachable.
inline constexpr const char* kHost = OutsideHosts::kInternetCheck;
inline constexpr const char* kPath = "/library/test/success.html";
inline constexpr std::chrono::seconds kTimeout { 5 };
inline constexpr std::int64_t kByteLimit = 1'024;

struct Outcome {
    bool success = false;
    double milliseconds = 0; // on the monotonic clock, also until a failure
};

// One HEAD request to the check page through `http` (which must carry the 5 s time-outs):
// success is a 2xx answer; any other status (a redirect too), a refused or failed request or a
// body over the limit is a failure. Throws Cancelled only, when stopped.
Outcome run(BoundedHTTP& http, std::stop_token stop = {});

// The client options of the check: the 5 s time-outs over `base`.
BoundedHTTP::Options options(BoundedHTTP::Options base = {});

} // namespace tallyvane::ConnectivityCheck
