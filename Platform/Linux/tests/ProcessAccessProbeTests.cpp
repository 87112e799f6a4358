#include <algorithm>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "MeterCore/tests/support/HostileJson.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Linux/ProcessAccessProbe.h"
#include "Platform/Linux/tests/TestFiles.h"

using namespace tallyvane;
using nlohmann::json;

TEST(ProcessAccessProbe, ReportsWhatThisProgramCanRead)
{
    const auto folder = makeTemporaryFolder("tallyvane-probe-");
    writeFile(folder / "processes.json", R"({"version":1,"time":1700000000.5,"processes":[{},{}]})");
    ::chmod((folder / "processes.json").c_str(), 0600);
    ProcessAccessProbe::Options options;
    options.helperSnapshot = folder / "processes.json";
    const auto report = ProcessAccessProbe::run(options);

    EXPECT_GT(report.at("listallpids").get<std::int64_t>(), 1);
    EXPECT_GE(report.at("listallpids"), report.at("pid_rusage"));
    EXPECT_GT(report.at("pid_rusage").get<std::int64_t>(), 0);
    EXPECT_GT(report.at("pid_rusage_footprint_gb").get<double>(), 0);
    EXPECT_GT(report.at("procargs2_ok_of_400").get<std::int64_t>(), 0);
    EXPECT_GT(report.at("ps_lines").get<std::int64_t>(), 0);
    EXPECT_GT(report.at("ps_nonzero_rss").get<std::int64_t>(), 0);
    EXPECT_EQ(report.at("ps_status"), 0);
    EXPECT_EQ(report.at("helper_rows"), 2);
    EXPECT_EQ(report.at("helper_time"), 1'700'000'000.5);
    EXPECT_FALSE(report.contains("helper_read"));
    EXPECT_FALSE(report.contains("helper_container"));
    EXPECT_TRUE(report.at("top_lines").is_number_integer());

    const auto& walk = report.at("region_walk");
    ASSERT_TRUE(walk.is_array());
    EXPECT_LE(walk.size(), 12u);
    ASSERT_FALSE(walk.empty());
    for (std::size_t i = 1; i < walk.size(); ++i)
        EXPECT_GE(walk[i - 1].at("resident_gb").get<double>() + walk[i - 1].at("swapped_gb").get<double>(),
            walk[i].at("resident_gb").get<double>() + walk[i].at("swapped_gb").get<double>());
    EXPECT_EQ(walk[0].size(), 6u);
    // A process can end between the listing and its walk (other tests start and end processes
    // all the time), so at least one walk must have succeeded, not necessarily the first.
    EXPECT_TRUE(std::any_of(walk.begin(), walk.end(), [](const json& w) { return w.at("ok").get<bool>(); }));

    // Printed: pretty, keys sorted at every level, one line feed at the end.
    const auto text = ProcessAccessProbe::printed(report);
    EXPECT_TRUE(text.ends_with("}\n"));
    EXPECT_FALSE(text.ends_with("\n\n"));
    std::vector<std::size_t> positions;
    for (const auto& [key, value] : report.items())
        positions.push_back(text.find("\n  \"" + key + "\": "));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_LT(text.find("\"dirtied_gb\""), text.find("\"name\""));
    EXPECT_LT(text.find("\"name\""), text.find("\"resident_gb\""));
    EXPECT_LT(text.find("\"bsdinfo_same_user\""), text.find("\"listallpids\""));
    std::filesystem::remove_all(folder);
}

TEST(ProcessAccessProbe, HelperAndToolFailuresBecomeValues)
{
    const auto folder = makeTemporaryFolder("tallyvane-probe-");
    ProcessAccessProbe::Options options;
    options.ps = folder / "no-ps";
    options.top = folder / "no-top";
    EXPECT_EQ(ProcessAccessProbe::run(options).at("helper_container"), "unavailable");

    options.helperSnapshot = folder / "missing.json";
    auto report = ProcessAccessProbe::run(options);
    EXPECT_EQ(report.at("helper_read"), "failed");
    EXPECT_FALSE(report.contains("helper_rows"));
    EXPECT_TRUE(report.at("ps_error").is_string());
    EXPECT_FALSE(report.contains("ps_lines"));
    EXPECT_TRUE(report.at("top_error").is_string());

    writeFile(folder / "array.json", "[1,2]");
    writeFile(folder / "object.json", R"({"other":1})");
    ::chmod((folder / "array.json").c_str(), 0600);
    ::chmod((folder / "object.json").c_str(), 0600);
    options.helperSnapshot = folder / "array.json";
    EXPECT_EQ(ProcessAccessProbe::run(options).at("helper_read"), "failed");
    options.helperSnapshot = folder / "object.json";
    report = ProcessAccessProbe::run(options);
    EXPECT_EQ(report.at("helper_rows"), -1);
    EXPECT_FALSE(report.contains("helper_time"));
    std::filesystem::remove_all(folder);
}

TEST(ProcessAccessProbe, AFloodOfBracketsInTheHelperFileIsRefusedWithBoundedMemory)
{
    const auto folder = makeTemporaryFolder("tallyvane-probe-");
    // The file's size cap; building its levels once took hundreds of megabytes. The rest of the
    // probe walks every process of this busy machine, which takes some tens of megabytes.
    const std::string flood(8 << 20, '[');
    constexpr long kProbeWalkKiB = 100 * 1024;
    writeFile(folder / "processes.json", flood);
    ::chmod((folder / "processes.json").c_str(), 0600);
    ProcessAccessProbe::Options options;
    options.helperSnapshot = folder / "processes.json";
    options.ps = folder / "no-ps";
    options.top = folder / "no-top";
    expectRefusedWithBoundedMemory(
        [&] { return ProcessAccessProbe::run(options).value("helper_read", "") == "failed"; }, flood.size(),
        kProbeWalkKiB);
    std::filesystem::remove_all(folder);
}

TEST(ProcessAccessProbe, ReportsTheToolsExitStatus)
{
    const auto folder = makeTemporaryFolder("tallyvane-probe-");
    // Stand-ins that print and then fail, the way ps does when it meets an option it refuses.
    writeFile(folder / "ps", "#!/bin/sh\necho '  1  0.0  1234'\necho '  2  0.0     0'\nexit 3\n");
    writeFile(folder / "top", "#!/bin/sh\necho top\nexit 1\n");
    ::chmod((folder / "ps").c_str(), 0700);
    ::chmod((folder / "top").c_str(), 0700);
    ProcessAccessProbe::Options options;
    options.ps = folder / "ps";
    options.top = folder / "top";
    const auto report = ProcessAccessProbe::run(options);
    EXPECT_EQ(report.at("ps_status"), 3);
    EXPECT_EQ(report.at("ps_lines"), 2);
    EXPECT_EQ(report.at("ps_nonzero_rss"), 1);
    EXPECT_FALSE(report.contains("ps_error"));
    EXPECT_EQ(report.at("top_status"), 1);
    EXPECT_EQ(report.at("top_lines"), 1);
    std::filesystem::remove_all(folder);
}
