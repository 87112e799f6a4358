/*
 * Checks how a speedtest-cli report becomes a result, first by handing report text straight to
 * SpeedTestRunner::result, then by letting SpeedTestRunner::run start a real child process.
 * FakeTool supplies that process: its script checks its own arguments, so a wrong command line
 * shows up as a failed run instead of a report. The script's folder lives only as long as the
 * object, so a FakeTool has to stay in scope until the run using it has returned. The last test
 * changes PATH for the whole process and puts it back at its end.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "BandwidthCore/SpeedTestError.h"
#include "BandwidthCore/SpeedTestRunner.h"
#include "BandwidthCore/tests/TestData.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/UUID.h"
#include "MeterCore/tests/support/TemporaryFolder.h"

using namespace tallyvane;

namespace {

const Date kNow = dateFromUnixSeconds(1'765'000'000);

// A stand-in for the tool: a shell script in a folder of its own that prints the given report
// when called with exactly the expected arguments, and exits with 3 otherwise.
class FakeTool {
public:
    // expectedArguments ends up between single quotes in the script, so it must not contain one
    // itself. `$*` joins the arguments with spaces, so the check covers the words and their order,
    // not where one argument ends. Report and error text sit in files that cat copies, which
    // spares them shell quoting.
    FakeTool(
        const std::string& report, const std::string& expectedArguments, int status = 0, const std::string& errors = {})
        : m_folder(makeTemporaryFolder("tallyvane-speedtest-"))
    {
        std::ofstream(m_folder / "report.json") << report;
        std::ofstream(m_folder / "errors.txt") << errors;
        // The stream is a temporary that closes at the end of this statement, so the script is
        // complete on disk before it is made executable and run.
        std::ofstream(path()) << "#!/bin/sh\n"
                              << "[ \"$*\" = '" << expectedArguments << "' ] || exit 3\n"
                              << "cat '" << (m_folder / "report.json").string() << "'\n"
                              << "cat '" << (m_folder / "errors.txt").string() << "' >&2\n"
                              << "exit " << status << "\n";
        ::chmod(path().c_str(), 0700);
    }
    ~FakeTool() { std::filesystem::remove_all(m_folder); }
    std::filesystem::path folder() const { return m_folder; }
    // SpeedTestRunner::locate looks for this file name in the folders it is given, so the PATH
    // test depends on it.
    std::filesystem::path path() const { return m_folder / "speedtest-cli"; }

private:
    std::filesystem::path m_folder;
};

} // namespace

TEST(SpeedTestReport, MapsTheToolsFields)
{
    const auto result = SpeedTestRunner::result(testData("speedtest-cli-report.json"), std::nullopt, kNow);
    EXPECT_EQ(result.downloadMbps, 250);
    EXPECT_EQ(result.uploadMbps, 40);
    EXPECT_EQ(result.latencyMs, 18.5);
    EXPECT_EQ(result.jitterMs, 0);
    EXPECT_FALSE(result.packetLoss);
    EXPECT_FALSE(result.resultURL);
    EXPECT_EQ(result.serverName, "speedtest-cli");
    EXPECT_EQ(result.isp, "Example Broadband");
    EXPECT_EQ(result.timestamp, kNow);
    // The id is already in canonical form, and another result made at the same kNow gets a
    // different one, so the time alone does not decide it.
    EXPECT_EQ(canonicalUUID(result.id), result.id);
    EXPECT_NE(SpeedTestRunner::result("{}", std::nullopt, kNow).id, result.id);

    // The tool reports bits per second: 1,234,567 / 1,000,000 gives 1.234567 Mbps. Missing figures
    // become 0 and a missing provider becomes a placeholder, so a partial report still yields a
    // result.
    const auto partial = SpeedTestRunner::result(R"({"download": 1234567})", std::string("eth0"), kNow);
    EXPECT_EQ(partial.downloadMbps, 1.234567);
    EXPECT_EQ(partial.uploadMbps, 0);
    EXPECT_EQ(partial.latencyMs, 0);
    EXPECT_EQ(partial.isp, "Unavailable");
    EXPECT_EQ(partial.serverName, "speedtest-cli on eth0");
}

TEST(SpeedTestReport, UnreadableReports)
{
    // Covers text that is not JSON, valid JSON whose top level is not an object, and fields of the
    // wrong type. All of them must end in the same kind of error.
    for (const char* report : { "", "not json", "[]", "42", R"({"ping": "18"})", R"({"download": true})",
             R"({"client": 5})", R"({"client": {"isp": 7}})", R"({"client": [[[[[[[[[[1]]]]]]]]]]})" }) {
        try {
            SpeedTestRunner::result(report, std::nullopt, kNow);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // below and fails the test by leaving it.
            ADD_FAILURE() << report;
        } catch (const SpeedTestError& error) {
            EXPECT_EQ(error.kind(), SpeedTestError::Kind::invalidJSON) << report;
            EXPECT_STREQ(error.what(), "Speed test returned unreadable JSON");
        }
    }
    EXPECT_EQ(SpeedTestRunner::result(R"({"client": null, "share": null, "ping": null})", std::nullopt, kNow).isp,
        "Unavailable")
        << "null reads as absent";
}

TEST(SpeedTestRunner, RunsTheToolAndReadsItsReport)
{
    const FakeTool tool(testData("speedtest-cli-report.json"), "--json --secure");
    const auto result = SpeedTestRunner::run(std::nullopt, { tool.path() }, ManualClock(kNow));
    EXPECT_EQ(result.downloadMbps, 250);
    EXPECT_EQ(result.timestamp, kNow);
}

TEST(SpeedTestRunner, TestsAnInterfaceFromItsAddress)
{
    const FakeTool tool(testData("speedtest-cli-report.json"), "--source 192.0.2.10 --json --secure");
    SpeedTestRunner::Options options { tool.path() };
    // Replaces the interface lookup, so the outcome does not depend on the network interfaces of
    // the machine running the test.
    options.interfaceAddress = [](const std::string& name) -> std::optional<std::string> {
        return name == "eth0" ? std::optional<std::string>("192.0.2.10") : std::nullopt;
    };
    EXPECT_EQ(SpeedTestRunner::run(std::string("eth0"), options).serverName, "speedtest-cli on eth0");
    // The lookup knows no address for this name, so the run must fail instead of quietly measuring
    // over another interface.
    EXPECT_THROW(SpeedTestRunner::run(std::string("wlan9"), options), SpeedTestError);

    const FakeTool anyInterface(testData("speedtest-cli-report.json"), "--json --secure");
    options.tool = anyInterface.path();
    EXPECT_EQ(SpeedTestRunner::run(std::string(), options).serverName, "speedtest-cli on ")
        << "an empty name picks no interface, yet names the result as asked";
}

TEST(SpeedTestRunner, Failures)
{
    try {
        SpeedTestRunner::run(std::nullopt, { "/nonexistent/speedtest-cli" });
        ADD_FAILURE();
    } catch (const SpeedTestError& error) {
        EXPECT_EQ(error.kind(), SpeedTestError::Kind::missingTool);
        EXPECT_STREQ(error.what(), "speedtest-cli is not available on this computer");
    }
    try {
        // The arguments match, so the exit code is the 1 given here; a mismatch would give 3 and a
        // different message.
        const FakeTool failing("", "--json --secure", 1);
        SpeedTestRunner::run(std::nullopt, { failing.path() });
        ADD_FAILURE();
    } catch (const MeterError& error) {
        EXPECT_STREQ(error.what(), "Component exited with code 1.") << "a tool that says nothing";
    }
    // A tool that says why it failed is heard in its own words: the last line it wrote.
    try {
        const FakeTool failing("", "--json --secure", 1,
            "Retrieving speedtest.net configuration...\nTraceback (most recent call last):\n  File \"x\"\n"
            "ERROR: Unable to connect to servers to test latency.\n\n");
        // The blank line at the end is passed over and the `ERROR: ` mark is dropped, so neither
        // it nor the traceback shows in the message.
        SpeedTestRunner::run(std::nullopt, { failing.path() });
        ADD_FAILURE();
    } catch (const SpeedTestError& error) {
        EXPECT_EQ(error.kind(), SpeedTestError::Kind::failed);
        EXPECT_STREQ(error.what(), "Speed test failed: Unable to connect to servers to test latency.");
    }
    // Exit status 0 does not make a run succeed: empty output is not a JSON report.
    const FakeTool empty("", "--json --secure");
    EXPECT_THROW(SpeedTestRunner::run(std::nullopt, { empty.path() }), SpeedTestError);

    std::stop_source stop;
    stop.request_stop();
    const FakeTool tool(testData("speedtest-cli-report.json"), "--json --secure");
    // The stop is requested before the run begins, so Cancelled has to win over a tool that would
    // have succeeded.
    EXPECT_THROW(SpeedTestRunner::run(std::nullopt, { tool.path() }, Clock::system(), stop.get_token()), Cancelled);

    EXPECT_STREQ(SpeedTestError::failed("").what(), "Speed test failed");
    EXPECT_STREQ(SpeedTestError::failed("No route").what(), "No route");
    // Offline, speedtest-cli reports Python's own words; the user reads ours with the reason.
    for (const auto& [said, sentence] : std::vector<std::pair<std::string, std::string>> {
             { "ERROR: <urlopen error [Errno -3] Temporary failure in name resolution>",
                 "Speed test failed: Temporary failure in name resolution." },
             { "ERROR: <urlopen error timed out>", "Speed test failed: timed out." },
             { "Cannot retrieve speedtest configuration",
                 "Speed test failed: Cannot retrieve speedtest configuration." },
             { "ERROR: ", "Speed test failed" },
             { "<urlopen error", "Speed test failed: <urlopen error." },
         })
        EXPECT_EQ(SpeedTestError::toolFailed(said).what(), sentence) << said;
}

TEST(SpeedTestRunner, FindsTheToolOnPath)
{
    const FakeTool tool(testData("speedtest-cli-report.json"), "--json --secure");
    const FakeTool other(testData("speedtest-cli-report.json"), "--json --secure");
    const auto empty = makeTemporaryFolder("tallyvane-speedtest-empty-");
    // Not executable: passed over.
    std::ofstream(empty / "speedtest-cli") << "#!/bin/sh\n";
    const std::string folder = tool.folder().string();
    // Two folders hold a usable tool; the earlier one wins.
    EXPECT_EQ(SpeedTestRunner::locate("/nonexistent:" + empty.string() + ":" + folder + ":" + other.folder().string()),
        tool.path());
    EXPECT_EQ(SpeedTestRunner::locate("relative/bin:" + folder), tool.path());
    EXPECT_EQ(SpeedTestRunner::locate(empty.string()), std::filesystem::path());
    EXPECT_EQ(SpeedTestRunner::locate(""), std::filesystem::path());

    // With no tool given, a run takes the one on PATH.
    const char* saved = std::getenv("PATH");
    // Copied before setenv is called, because changing the variable can invalidate the pointer
    // getenv returned.
    const std::string kept = saved ? saved : "";
    // The stand-in itself needs cat from the system folders, which come after it.
    ::setenv("PATH", ("/nonexistent:" + folder + ":/usr/bin:/bin").c_str(), 1);
    // The script's folder stands ahead of the system folders, so a speedtest-cli installed there
    // is not picked instead.
    EXPECT_EQ(SpeedTestRunner::run(std::nullopt).downloadMbps, 250);
    ::setenv("PATH", empty.c_str(), 1);
    // PATH now names only the folder with the file that cannot be executed, so no tool is found.
    EXPECT_THROW(SpeedTestRunner::run(std::nullopt), SpeedTestError);
    ::setenv("PATH", kept.c_str(), 1);
    std::filesystem::remove_all(empty);
}
