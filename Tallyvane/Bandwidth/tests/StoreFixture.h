#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BandwidthCore/ConnectivityCheck.h"
#include "BandwidthCore/NetworkIdentity.h"
#include "BandwidthCore/ProcessTrafficSource.h"
#include "Platform/Qt/SleepNotifier.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Model/tests/ModelFixture.h"

namespace tallyvane {

// Cumulative per-process counters, as the socket source reports them.
class ScriptedSource : public ProcessTrafficSource {
public:
    std::vector<ProcessTraffic> read(std::stop_token) override { return rows; }
    std::vector<ProcessTraffic> rows { ProcessTraffic::unattributed() };
};

inline ProcessTraffic row(std::string name, std::int64_t pid, std::uint64_t received, std::uint64_t sent)
{
    ProcessTraffic traffic { std::move(name), pid, received, sent };
    return traffic;
}

// A client whose every host leads to a closed loopback port: a store's loops never leave the machine.
inline std::shared_ptr<BoundedHTTP> unreachableClient()
{
    BoundedHTTP::Options options;
    options.connectTo
        = { { ConnectivityCheck::kHost, "127.0.0.1:9" }, { NetworkIdentity::kGeolocationHost, "127.0.0.1:9" } };
    return std::make_shared<BoundedHTTP>(ConnectivityCheck::options(options));
}

// A central model and its bandwidth store in a temporary home, on a ManualLoopClock. Tests set
// m_storeServices (and the model's sources) before the first model() or store().
class BandwidthModelTest : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        m_defaults->set("groupApps", { false });
        m_processTraffic = m_source;
    }
    void TearDown() override
    {
        m_store.reset();
        ModelFixture::TearDown();
    }
    // The store with its caches loaded.
    BandwidthModel& store()
    {
        auto& started = startedStore();
        started.finishLoading();
        return started;
    }
    // The store as construction leaves it: its caches' load may still be under way.
    BandwidthModel& startedStore()
    {
        if (!m_store) {
            auto& central = model();
            m_storeServices.sleep = m_storeServices.sleep ? m_storeServices.sleep : &m_sleep;
            if (!m_storeServices.readConnections)
                m_storeServices.readConnections = [] { return std::vector<NetworkIdentity::Connection> {}; };
            m_store = std::make_unique<BandwidthModel>(central, m_storeServices);
        }
        return *m_store;
    }
    // One pass of the real sampler, handed to the store as the central model would.
    void pass(double seconds)
    {
        m_clock.advance(Seconds(seconds));
        store().updateApps(model().trafficSampler()->sample());
    }
    nlohmann::json file(const char* name)
    {
        store().flushWrites();
        std::ifstream in(cache() / name);
        return nlohmann::json::parse(in);
    }
    std::int64_t bucketBytes(const std::string& id) const
    {
        std::int64_t sum = 0;
        for (const auto& bucket : m_store->buckets())
            sum += bucket.id == id ? bucket.download + bucket.upload : 0;
        return sum;
    }

    SleepNotifier m_sleep;
    std::shared_ptr<ScriptedSource> m_source = std::make_shared<ScriptedSource>();
    BandwidthModelServices m_storeServices { .clock = m_clock, .http = unreachableClient() };
    std::unique_ptr<BandwidthModel> m_store;
};

} // namespace tallyvane
