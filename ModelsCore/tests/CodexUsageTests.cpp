#include <array>
#include <chrono>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/Dates.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "ModelsCore/CodexUsage.h"
#include "ModelsCore/ModelsServiceConfiguration.h"
#include "ModelsCore/tests/FakeTools.h"

using namespace tallyvane;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const Date kNow = dateFromUnixSeconds(1'797'000'000);
const std::string kUsageBody = R"({"plan_type":"plus","rate_limit":{"allowed":true,
    "primary_window":{"used_percent":42,"limit_window_seconds":18000,"reset_at":1797010000},
    "secondary_window":{"used_percent":17,"limit_window_seconds":604800,"reset_after_seconds":60}},
    "additional_rate_limits":[{"limit_name":"GPT-5.3-Codex-Spark","rate_limit":
    {"primary_window":{"used_percent":5,"limit_window_seconds":90}}}]})";

class CodexUsageTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        codexHome = root() / "codex";
        fs::create_directories(codexHome);
        configuration.chatGPTHost = "chatgpt.example";
    }
    void signIn(const json& auth) { fake_tools::writeText(codexHome / "auth.json", auth.dump()); }

    // Answers each request with the next status of `statuses` (the last one repeats).
    void answer(std::vector<int> statuses, std::function<void()> betweenRequests = {})
    {
        server.get("/backend-api/wham/usage", [=, this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex);
            response.status = statuses.at(std::min(served, statuses.size() - 1));
            if (served++ == 0 && betweenRequests)
                betweenRequests();
            response.set_content(response.status == 200 ? kUsageBody : "{}", "application/json");
        });
    }
    std::string failure()
    {
        try {
            CodexUsage::fetch(codexHome, http, configuration, kNow);
        } catch (const CodexUsage::Failure& error) {
            return error.what();
        }
        return "(fetched)";
    }

    fs::path codexHome;
    ModelsServiceConfiguration configuration;
    LoopbackHttpsServer server { { "chatgpt.example" } };
    BoundedHTTP http { server.clientOptions({ "chatgpt.example" }) };
    std::mutex mutex;
    std::size_t served = 0;
};

} // namespace

TEST_F(CodexUsageTest, FetchSendsTheSignInAndReadsTheBuckets)
{
    signIn({ { "tokens", { { "access_token", "token-1" }, { "account_id", "acct" } } }, { "OPENAI_API_KEY", "sk" } });
    answer({ 200 });
    const auto buckets = CodexUsage::fetch(codexHome, http, configuration, kNow);
    ASSERT_EQ(buckets.size(), 2u);
    EXPECT_EQ(buckets[0],
        (QuotaBucket {
            "codex", { { "primary", 42, 300, 1797010000.0 }, { "secondary", 17, 10080, unixSeconds(kNow) + 60 } } }));
    EXPECT_EQ(buckets[1], (QuotaBucket { "GPT-5.3-Codex-Spark", { { "primary", 5, 2, std::nullopt } } }));

    const auto request = server.requests().at(0);
    EXPECT_EQ(request.header("Authorization"), "Bearer token-1");
    EXPECT_EQ(request.header("ChatGPT-Account-Id"), "acct");
    EXPECT_EQ(request.header("User-Agent"), "Tallyvane");
    EXPECT_EQ(request.header("Accept"), "application/json");
}

TEST_F(CodexUsageTest, NoAccountIdentifierSendsNoAccountHeader)
{
    answer({ 200 });
    signIn({ { "tokens", { { "access_token", "t" } } } });
    CodexUsage::fetch(codexHome, http, configuration, kNow);
    EXPECT_FALSE(server.requests().at(0).header("ChatGPT-Account-Id").has_value());
}

TEST_F(CodexUsageTest, ARejectedSignInIsRenewedOnceFromTheFile)
{
    signIn({ { "tokens", { { "access_token", "old" } } } });
    answer({ 401 });
    EXPECT_EQ(failure(), "Codex's sign-in needs renewing. Open Codex once and it will refresh.");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CodexUsageTest, ARenewedSignInIsTriedOnceMore)
{
    signIn({ { "tokens", { { "access_token", "old" } } } });
    answer({ 403, 401 }, [this] { signIn({ { "tokens", { { "access_token", "new" } } } }); });
    EXPECT_EQ(failure(), "ChatGPT usage request failed (HTTP 401).");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer new");
}

TEST_F(CodexUsageTest, OtherStatusesFailAtOnce)
{
    signIn({ { "tokens", { { "access_token", "t" } } } });
    answer({ 429 });
    EXPECT_EQ(failure(), "ChatGPT usage request failed (HTTP 429).");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CodexUsageTest, CredentialsNeedAnAccessToken)
{
    const std::string notSignedIn = "Sign in to Codex (in the Codex CLI) and Tallyvane will use that sign-in.";
    const std::string apiKey = "Codex is set up with an API key, which has no subscription limits to show.";
    const struct {
        std::optional<std::string> file;
        std::string expected;
    } cases[] = {
        { std::nullopt, notSignedIn },
        { "not json", notSignedIn },
        { "[]", notSignedIn },
        { R"({"tokens":{"access_token":""},"OPENAI_API_KEY":"sk-1"})", apiKey },
        { R"({"tokens":{"access_token":"a","account_id":5},"OPENAI_API_KEY":"sk-1"})", "a/-" },
        { R"({"tokens":{"access_token":"a","account_id":"x"}})", "a/x" },
        { R"({"OPENAI_API_KEY":""})", notSignedIn },
    };
    for (const auto& c : cases) {
        fs::remove(codexHome / "auth.json");
        if (c.file)
            fake_tools::writeText(codexHome / "auth.json", *c.file);
        std::string got;
        try {
            const auto credentials = CodexUsage::credentials(codexHome);
            got = credentials.accessToken + "/" + credentials.accountID.value_or("-");
        } catch (const CodexUsage::Failure& error) {
            got = error.what();
        }
        EXPECT_EQ(got, c.expected) << c.file.value_or("(no file)");
    }
}

TEST_F(CodexUsageTest, HomeFollowsCodexHomeUnlessEmpty)
{
    ::setenv("CODEX_HOME", "", 1);
    EXPECT_EQ(CodexUsage::home(), root() / "home/.codex");
    ::setenv("CODEX_HOME", "/elsewhere/codex", 1);
    EXPECT_EQ(CodexUsage::home(), "/elsewhere/codex");
    ::unsetenv("CODEX_HOME");
}

TEST(CodexUsageParse, WindowsAreCheckedOneByOne)
{
    const auto parse = [](const std::string& text) {
        try {
            return json(CodexUsage::parseUsage(text, kNow)).dump();
        } catch (const CodexUsage::Failure& error) {
            return std::string(error.what());
        } catch (const json::exception&) {
            return std::string("(JSON error)");
        }
    };
    const std::string malformed = "ChatGPT returned usage in an unexpected format.";
    const struct {
        const char* body;
        std::string expected;
    } cases[] = {
        { R"({"rate_limit":{"primary_window":{"used_percent":1,"limit_window_seconds":20}}})",
            R"([{"id":"codex","windows":[{"kind":"primary","minutes":0,"usedPercent":1.0}]}])" },
        { R"({"rate_limit":{"primary_window":{"used_percent":1,"limit_window_seconds":90,"reset_at":"x","reset_after_seconds":5}}})",
            R"([{"id":"codex","windows":[{"kind":"primary","minutes":2,"reset":1797000005.0,"usedPercent":1.0}]}])" },
        // The first name key present decides, even when it is null.
        { R"({"additional_rate_limits":[{"limit_name":null,"limit_id":"x","rate_limit":{"secondary_window":{"used_percent":3,"limit_window_seconds":60}}},
              {"metered_feature":"feature","rate_limit":{"primary_window":{"used_percent":4,"limit_window_seconds":60}}}]})",
            R"([{"id":"additional","windows":[{"kind":"secondary","minutes":1,"usedPercent":3.0}]},)"
            R"({"id":"feature","windows":[{"kind":"primary","minutes":1,"usedPercent":4.0}]}])" },
        // One element that is no object drops all additional limits.
        { R"({"rate_limit":{"primary_window":{"used_percent":1,"limit_window_seconds":60}},"additional_rate_limits":[1,{"rate_limit":{}}]})",
            R"([{"id":"codex","windows":[{"kind":"primary","minutes":1,"usedPercent":1.0}]}])" },
        { R"({"rate_limit":{"primary_window":{"limit_window_seconds":60},"secondary_window":{"limit_window_seconds":60}}})",
            malformed },
        { R"({"rate_limit":{"primary_window":{"used_percent":101,"limit_window_seconds":60}}})", malformed },
        { R"({"rate_limit":{"primary_window":{"used_percent":true,"limit_window_seconds":60}}})", malformed },
        { R"({"rate_limit":{"primary_window":{"used_percent":1,"limit_window_seconds":0}}})", malformed },
        { R"({"rate_limit":{"primary_window":{"used_percent":1,"limit_window_seconds":1e300}}})", malformed },
        // A reset the readings could not store (milliseconds, past the year 9999) refuses the answer.
        { R"({"rate_limit":{"primary_window":{"used_percent":1,"limit_window_seconds":60,"reset_at":1797000005000}}})",
            malformed },
        { R"({"rate_limit":{"primary_window":{"used_percent":1,"limit_window_seconds":60,"reset_after_seconds":1e12}}})",
            malformed },
        { R"({"rate_limit":{"primary_window":{"used_percent":1,"limit_window_seconds":60,"reset_at":253402300799}}})",
            R"([{"id":"codex","windows":[{"kind":"primary","minutes":1,"reset":253402300799.0,"usedPercent":1.0}]}])" },
        { "[]", malformed },
        { "nope", "(JSON error)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.body), c.expected) << c.body;
}

namespace {

class CodexSessionLogTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        codexHome = root() / "codex";
    }
    // A log file modified `ageSeconds` before kNow.
    fs::path log(const std::string& relative, const std::string& text, double ageSeconds)
    {
        const auto path = codexHome / "sessions" / relative;
        fake_tools::writeText(path, text);
        const auto time = time_t(unixSeconds(kNow) - ageSeconds);
        const utimbuf times { time, time };
        ::utime(path.c_str(), &times);
        return path;
    }
    static std::string event(double primary, double secondary, const std::string& timestamp = "")
    {
        json line { { "type", "event_msg" },
            { "payload",
                { { "type", "token_count" },
                    { "rate_limits",
                        { { "primary", { { "used_percent", primary }, { "window_minutes", 299.9 } } },
                            { "secondary",
                                { { "used_percent", secondary }, { "window_minutes", 10080 },
                                    { "resets_at", 1797426987 } } } } } } } };
        if (!timestamp.empty())
            line["timestamp"] = timestamp;
        return line.dump() + "\n";
    }
    std::optional<std::pair<std::vector<QuotaBucket>, Date>> read()
    {
        return CodexUsage::sessionLogReading(codexHome, kNow);
    }
    fs::path codexHome;
};

} // namespace

TEST_F(CodexSessionLogTest, ReadsTheLastEventOfARealLog)
{
    const auto real = fake_tools::readText(fs::path(TALLYVANE_TEST_DATA)
        / "codex-rollout/rollout-2026-12-12T13-16-27-01a26a65-d10c-7883-98db-5f21e9ef4ad6.jsonl");
    log("2026/12/12/rollout-2026-12-12T13-16-27-01a26a65.jsonl", real, 3600);
    const auto found = read();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first,
        (std::vector<QuotaBucket> {
            { "codex", { { "primary", 42, 300, 1797092202.0 }, { "secondary", 17, 10080, 1797427002.0 } } } }));
    EXPECT_EQ(found->second, *Dates::parse("2026-12-12T13:16:42.425Z"));
}

TEST_F(CodexSessionLogTest, TheNewestYoungLogAndItsLastUsableLineWin)
{
    log("a/rollout-old.jsonl", event(10, 11, "2030-01-01T00:00:00Z"), 3 * 86400);
    log("b/rollout-new.jsonl", event(20, 21) + event(120, 22) + event(150, 150) + "{\"token_count\" rate_limits\n",
        3600);
    const auto found = read();
    ASSERT_TRUE(found);
    // The last line is no JSON and the one before has no valid window; the one before that has
    // only its secondary window valid.
    EXPECT_EQ(found->first.at(0).windows, (std::vector<QuotaWindow> { { "secondary", 22, 10080, 1797426987.0 } }));
    EXPECT_EQ(found->second, kNow - Seconds(3600)) << "no timestamp: the file's modification time";
}

TEST_F(CodexSessionLogTest, OldOddlyNamedAndHiddenLogsAreNeverRead)
{
    log("rollout-nine-days.jsonl", event(1, 1), 9 * 86400);
    log("rollout-x.json", event(2, 2), 60);
    log("session-x.jsonl", event(3, 3), 60);
    log(".hidden/rollout-x.jsonl", event(4, 4), 60);
    log(".rollout-x.jsonl", event(5, 5), 60);
    EXPECT_FALSE(read());
    log("rollout-seven-days.jsonl", event(6, 6), 7 * 86400);
    ASSERT_TRUE(read());
    EXPECT_EQ(read()->first.at(0).windows.at(0), (QuotaWindow { "primary", 6, 299, std::nullopt }));
}

namespace {

// Drops this thread's power to read past file modes (capabilities are per thread), so a folder of
// mode 000 is unreadable here even when the tests run as root.
bool dropFileAccessOverride()
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data {};
    if (::syscall(SYS_capget, &header, data.data()) != 0)
        return false;
    for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH })
        data[capability / 32].effective &= ~(1u << (capability % 32));
    return ::syscall(SYS_capset, &header, data.data()) == 0;
}

} // namespace

// The walk meets the unreadable folder first (the order the folder lists its entries in), and
// still finds the log in the folder listed last.
TEST_F(CodexSessionLogTest, UnreadableSubFoldersArePassedOver)
{
    for (int i = 0; i < 6; ++i)
        fs::create_directories(codexHome / "sessions" / ("day" + std::to_string(i)));
    std::vector<fs::path> listed;
    for (const auto& entry : fs::directory_iterator(codexHome / "sessions"))
        listed.push_back(entry.path());
    log((fs::relative(listed.front(), codexHome / "sessions") / "rollout-unreachable.jsonl").string(), event(1, 1), 60);
    log((fs::relative(listed.back(), codexHome / "sessions") / "rollout-found.jsonl").string(), event(9, 9), 3600);
    fs::permissions(listed.front(), fs::perms::none);

    bool refused = false;
    std::optional<std::pair<std::vector<QuotaBucket>, Date>> found;
    std::thread([&] {
        if (!dropFileAccessOverride())
            return;
        refused = ::open(listed.front().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) < 0;
        found = read();
    }).join();
    fs::permissions(listed.front(), fs::perms::owner_all);
    ASSERT_TRUE(refused) << "the folder must be unreadable for the walk";
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first.at(0).windows.at(0).usedPercent, 9);
}

TEST_F(CodexSessionLogTest, OnlyTheTenNewestLogsAreOpened)
{
    for (int i = 0; i < 10; ++i)
        log("rollout-empty-" + std::to_string(i) + ".jsonl", "{}\n", 60 + i);
    log("rollout-eleventh.jsonl", event(7, 7), 3600);
    EXPECT_FALSE(read());
    EXPECT_FALSE(CodexUsage::sessionLogReading(root() / "nowhere", kNow));
}

TEST_F(CodexSessionLogTest, OnlyTheTailOfALongLogIsRead)
{
    // An event beyond the last 2,000,000 bytes is not seen; one cut in half is no JSON.
    log("rollout-long.jsonl", event(8, 8) + std::string(2'000'000, ' ') + "\n", 60);
    EXPECT_FALSE(read());
    // A tail that starts inside a multi-byte character is not decodable, so the file is passed over.
    const auto last = event(9, 9);
    log("rollout-long.jsonl", "\xc3\xa9" + std::string(2'000'001 - 3 - last.size(), ' ') + "\n" + last, 60);
    EXPECT_FALSE(read());
}
