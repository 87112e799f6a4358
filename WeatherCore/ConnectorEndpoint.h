#pragma once

#include <string>
#include <string_view>

// The HTTPS endpoints a deployment configures (the air-quality and WeatherAPI connectors): only
// the scheme, host, port and path are the deployment's; the program adds the query.
namespace tallyvane::ConnectorEndpoint {

// https with a host, and no user, password, query or fragment.
bool isAcceptable(std::string_view endpoint);
// The endpoint's host; empty when it is not acceptable.
std::string host(std::string_view endpoint);
// The endpoint with `query` as its whole query; a port and a path are kept.
std::string withQuery(std::string_view endpoint, std::string_view query);
// "lat=%.2f&lon=%.2f", a point as separator whatever the locale.
std::string coordinateQuery(double latitude, double longitude);

} // namespace tallyvane::ConnectorEndpoint
