// The geolocation service's answer is outside input: any bytes give an address and place or the
// unavailable reading, never a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "BandwidthCore/NetworkIdentity.h"
#include "MeterCore/BoundedHTTP.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    const HttpResponse response { 200, {}, std::string(reinterpret_cast<const char*>(data), size) };
    (void)NetworkIdentity::publicNetworkInfo(response);
    return 0;
}
