#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/DateJson.h"
#include "Tallyvane/Model/tests/ModelFixture.h"
#include "Tallyvane/Models/UsageStore.h"

namespace tallyvane {

// A window of a reading: title, used percent, optional reset.
inline UsageWindow window(std::string title, double used, std::optional<Date> reset = std::nullopt)
{
    return { std::move(title), used, reset, std::nullopt };
}

// The kept list as a vector, to compare with what a file holds.
template <class List> auto asVector(const List& list)
{
    return std::vector(list.begin(), list.end());
}

// A central model (not started) and the models store over it in a temporary home, on a manual
// clock, with texts in US English and UTC.
class UsageStoreTest : public ModelFixture {
protected:
    void TearDown() override
    {
        m_store.reset();
        ModelKind::setClaudeAccounts({});
        ModelFixture::TearDown();
    }
    UsageStore& store()
    {
        if (!m_store) {
            auto& central = model();
            m_store = std::make_unique<UsageStore>(UsageStore::Services { .model = central,
                .defaults = *m_defaults,
                .events = m_events,
                .clock = m_clock,
                .format = { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() } });
        }
        return *m_store;
    }
    Date now() const { return m_clock.now(); }
    Date ago(double seconds) const { return m_clock.now() - Seconds(seconds); }
    Date ahead(double seconds) const { return m_clock.now() + Seconds(seconds); }

    // A confirmed reading read now, observed `age` seconds ago.
    ModelReading reading(std::vector<UsageWindow> windows, double age = 60, bool confirmed = true) const
    {
        return { std::move(windows), ago(age), now(), confirmed };
    }
    void publish(const std::string& kind, ModelReading value) { model().publishReading(kind, std::move(value)); }

    std::filesystem::path file(const char* name) const { return cache() / name; }
    nlohmann::json readFile(const char* name)
    {
        store().flushWrites();
        std::ifstream in(file(name));
        return nlohmann::json::parse(in);
    }
    void writeFile(const char* name, const nlohmann::json& content) const
    {
        std::filesystem::create_directories(cache());
        std::ofstream(file(name)) << content.dump();
    }

    std::unique_ptr<UsageStore> m_store;
};

} // namespace tallyvane
