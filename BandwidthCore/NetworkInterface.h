#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tallyvane {

// One IPv4 address of an interface, in the order the platform lists them, with what the
// connection list needs to know of the interface.
struct NetworkInterface {
    enum class Kind { wifi, ethernet, bridge, other };

    std::string name;
    bool up = false;
    bool loopback = false;
    // Backed by a hardware device, the interface sampler's rule; bridges, veth pairs and tunnels
    // are not.
    bool physical = false;
    Kind kind = Kind::other;
    // Numeric text; no value when the address could not be converted.
    std::optional<std::string> address;
    // Carries a default route: the machine's way out, listed whatever its kind.
    bool defaultRoute = false;
    bool operator==(const NetworkInterface&) const = default;
};

// The platform's interface address list; one implementation per platform.
class NetworkInterfaceSource {
public:
    virtual ~NetworkInterfaceSource() = default;
    // No value when the list cannot be read.
    virtual std::optional<std::vector<NetworkInterface>> read() const = 0;
};

} // namespace tallyvane
