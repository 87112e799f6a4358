#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BandwidthCore/InterfaceCounterSource.h"
#include "Tallyvane/Bandwidth/tests/StoreFixture.h"

namespace tallyvane {

// One physical interface whose counters the test moves.
class MovingCounters final : public InterfaceCounterSource {
public:
    std::optional<std::vector<InterfaceCounters>> read() const override
    {
        return std::vector<InterfaceCounters> { { "eth0", true, false, true, received, sent } };
    }
    mutable std::uint64_t received = 0;
    mutable std::uint64_t sent = 0;
};

// The bandwidth store fed as the central model feeds it: interface seconds and per-process rows.
class TrafficFeedTest : public BandwidthModelTest {
protected:
    void SetUp() override
    {
        BandwidthModelTest::SetUp();
        m_interfaceCounters = m_counters;
        m_defaults->set("rateSmoothingSeconds", { 1.0 });
    }
    // A second of traffic on the interface: `down` and `up` bytes.
    void interfaceSecond(std::uint64_t down, std::uint64_t up)
    {
        m_counters->received += down;
        m_counters->sent += up;
        m_clock.advance(Seconds(1));
        model().trafficPass();
    }
    // Per-process rows as the sampler hands them on: rates (upload a quarter of the download) and
    // the interval's bytes; processes named in `daemons` run in a unit of the system manager.
    static std::vector<ProcessTraffic> appRows(
        const std::vector<std::pair<std::string, double>>& rates, const std::set<std::string>& daemons = {})
    {
        std::vector<ProcessTraffic> rows;
        std::int64_t pid = 100;
        for (const auto& [name, rate] : rates) {
            ProcessTraffic row { name, pid++ };
            row.download = rate;
            row.upload = rate / 4;
            row.receivedInInterval = std::uint64_t(rate);
            row.sentInInterval = std::uint64_t(rate / 4);
            if (daemons.contains(name))
                row.origin.cgroup = "/system.slice/" + name + ".service";
            rows.push_back(row);
        }
        return rows;
    }
    void publishApps(
        const std::vector<std::pair<std::string, double>>& rates, const std::set<std::string>& daemons = {})
    {
        store().updateApps(appRows(rates, daemons));
    }
    // Pass `pass` of a collection: an interface second and new rates of the same apps, whose order
    // changes from pass to pass.
    void collectingPass(const std::vector<std::string>& names, int pass)
    {
        std::vector<std::pair<std::string, double>> rates;
        for (std::size_t i = 0; i < names.size(); ++i)
            rates.emplace_back(names[i], 1'000.0 * double(1 + (std::size_t(pass) + i * 3) % 7) + pass);
        interfaceSecond(50'000 + std::uint64_t(pass) * 91, 4'000 + std::uint64_t(pass) * 13);
        publishApps(rates);
    }

    std::shared_ptr<MovingCounters> m_counters = std::make_shared<MovingCounters>();
};

} // namespace tallyvane
