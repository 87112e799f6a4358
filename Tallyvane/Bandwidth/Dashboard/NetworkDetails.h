#pragma once

#include <string>
#include <vector>

#include "BandwidthCore/NetworkIdentity.h"

// The rows of the dashboard's network details: each connection's heading, address and signal, the
// public identity, where the figures come from, and the note on the totals. Values are shown as
// the store gives them. Pure.
namespace tallyvane::NetworkDetails {

struct Row {
    std::string title; // a heading or a note when `value` is empty
    std::string value;
    enum class Kind { heading, detail, note } kind = Kind::detail;
    bool operator==(const Row&) const = default;
};

struct Inputs {
    const std::vector<NetworkIdentity::Connection>& connections;
    const std::string& publicAddress;
    const std::string& publicLocation;
    int samplingIntervalSeconds = 3;
    const std::string& processMessage;
};

std::vector<Row> rows(const Inputs& inputs);

} // namespace tallyvane::NetworkDetails
