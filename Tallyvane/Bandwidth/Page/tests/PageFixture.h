#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Tallyvane/Bandwidth/Page/BandwidthAnalysisView.h"
#include "Tallyvane/Bandwidth/tests/StoreFixture.h"

namespace tallyvane {

// A central model and its bandwidth store whose caches hold the test's buckets, archive, events
// and speed tests, and the bandwidth page over them, in Berlin's time zone on the manual clock.
// Saves go to a file of the test's own; nothing is asked of a desktop.
class PageTest : public BandwidthModelTest {
protected:
    void seed(const std::vector<ActivityBucket>& buckets, const TrafficArchive& archive,
        const std::vector<BandwidthEvent>& events = {}, const std::vector<SpeedTestResult>& speedTests = {})
    {
        std::filesystem::create_directories(cache());
        const auto write
            = [this](const char* name, const nlohmann::json& value) { std::ofstream(cache() / name) << value.dump(); };
        write(BandwidthModel::kBucketsFile, buckets);
        write(BandwidthModel::kArchiveFile, archive);
        write(BandwidthModel::kEventsFile, events);
        write(BandwidthModel::kSpeedTestsFile, speedTests);
    }
    BandwidthAnalysisView& view() { return viewOf(store()); }
    // The page over the store as it is: its caches' load may still be under way.
    BandwidthAnalysisView& viewOf(BandwidthModel& shown)
    {
        if (!m_view) {
            m_view = std::make_unique<BandwidthAnalysisView>(BandwidthAnalysisView::Services { .model = model(),
                .store = shown,
                .defaults = *m_defaults,
                .system = m_system,
                .events = &m_events,
                .clock = { m_clock, berlin(), ClockText::HourCycle::twentyFourHour },
                .panels = panels(),
                .openAppDetail = [this](const AppBandwidth& row) { m_detailRows.push_back(row.id); } });
            m_view->appear();
        }
        return *m_view;
    }
    void TearDown() override
    {
        m_view.reset();
        BandwidthModelTest::TearDown();
    }
    AnalysisExport::Panels panels()
    {
        return { [this](const QString& name) -> std::optional<std::filesystem::path> {
                    m_savedNames.push_back(name.toStdString());
                    return root() / "export.csv";
                },
            [this](const QString& message) { m_errors.push_back(message.toStdString()); } };
    }
    std::string exported() const
    {
        std::ifstream in(root() / "export.csv");
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }
    static const Calendar& berlin()
    {
        static const Calendar calendar = *Calendar::named("Europe/Berlin");
        return calendar;
    }
    void moveClockTo(Date date) { m_clock.advance(date - m_clock.now()); }
    Date local(int year, int month, int day, int hour = 0, int minute = 0) const
    {
        return berlin().instant(year, month, day, hour, minute);
    }

    // The internet-check history the page shows, when set before the first view().
    SystemMonitor* m_system = nullptr;
    std::unique_ptr<BandwidthAnalysisView> m_view;
    std::vector<std::string> m_savedNames;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_detailRows;
};

} // namespace tallyvane
