#pragma once

#include <memory>

#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "MeterCore/BoundedHTTP.h"
#include "WeatherCore/PlaceGeocoder.h"

namespace tallyvane {

// A loopback port that refuses every connection: bound for the whole test program, never listening.
inline int refusingLoopbackPort()
{
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return 1; // port 1: nothing listens there either
        return int(ntohs(address.sin_port));
    }();
    return port;
}

// A place search and reverse geocoder as on a computer without a network: every request fails to
// connect, without leaving the machine.
inline std::shared_ptr<PlaceGeocoder> offlineGeocoder()
{
    const WeatherServiceConfiguration hosts;
    BoundedHTTP::Options options;
    for (const auto& host : { hosts.placeSearchHost, hosts.reverseGeocodingHost })
        options.connectTo[host] = fmt::format("127.0.0.1:{}", refusingLoopbackPort());
    return std::make_shared<PlaceGeocoder>(std::make_shared<BoundedHTTP>(options), PlaceGeocoder::Options {});
}

} // namespace tallyvane
