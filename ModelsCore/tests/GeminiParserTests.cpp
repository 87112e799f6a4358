/*
 * Checks how GeminiParser turns a batch answer into usage windows, and how the errors and readings
 * around it compare and convert to JSON. Small helpers build an answer from the inside out, from a
 * window item to a whole batch line. Another helper reduces a parse to one string, either the
 * windows as JSON or the error's text, so that a single table can hold both accepted and refused
 * answers.
 */
#include <gtest/gtest.h>

#include "ModelsCore/GeminiParser.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

// One item of the usage payload: [?, fraction, kind, [[reset seconds]]].
json item(json fraction, json kind, json reset = 1797000000)
{
    return json::array({ nullptr, fraction, kind, json::array({ json::array({ reset }) }) });
}

// A batch line holding one "jSf9Qc" entry whose payload lists `items`.
std::string entry(const json& items, json extra = json())
{
    // The payload is dumped to text before it is wrapped, so it is JSON inside a JSON string and
    // has to be parsed a second time.
    json wrapped = json::array({ "wrb.fr", "jSf9Qc", json::array({ nullptr, items }).dump(), nullptr, nullptr });
    // The extra value lands at index 5, behind the five fixed elements; a null means that nothing
    // is appended.
    if (!extra.is_null())
        wrapped.push_back(extra);
    return json::array({ wrapped }).dump();
}

// Kind 1 is read as fiveHour and kind 2 as weekly, and the fractions 0.25 and 0.5 become 25 and 50
// percent. The half second in the second reset checks that fractions of a second survive.
const json kBoth = json::array({ item(0.25, 1), item(0.5, 2, 1797500000.5) });

std::string outcome(const std::string& body)
{
    // Only ProbeError becomes text; an exception of another kind escapes and fails the test.
    try {
        return json(GeminiParser::parse(body)).dump();
    } catch (const ProbeError& error) {
        return error.what();
    }
}

// In the cases below, the first text answers an entry whose windows are out of range, malformed or
// repeated, and the second an answer in which no usable entry is found.
const std::string kWindows = "Website response changed or unrecognized (Gemini windows).";
const std::string kMissing = "Website response changed or unrecognized (Gemini windows missing).";
const std::string kParserSignIn = "Sign-in is missing, expired or rejected.";

} // namespace

TEST(GeminiParser, ReadsBothWindowsFromTheBatchAnswer)
{
    // The prefix, the blank line, the bare numbers and the unrelated entry must all be passed
    // over, with both "\n" and "\r\n" as line ends.
    const auto windows
        = GeminiParser::parse(")]}'\n\n1234\n" + entry(kBoth) + "\r\n57\n[[\"di\",90],[\"af.httprm\",89]]\n");
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0], (WindowReading { "fiveHour", 25, dateFromUnixSeconds(1797000000) }));
    EXPECT_EQ(windows[1], (WindowReading { "weekly", 50, dateFromUnixSeconds(1797500000.5) }));
}

TEST(GeminiParser, CasesOfTheAnswer)
{
    // Fractions from 0 to 1 are accepted with both ends included, while a reset has to lie above 0
    // and below 1e11. In the JSON form a reset is 978,307,200 lower than its Unix seconds:
    // 1,797,000,000 becomes 818,692,800.
    const struct {
        std::string body;
        std::string expected;
    } cases[] = {
        // Weekly first still gives fiveHour first; a third kind is ignored; short items are skipped.
        { entry(json::array({ item(1, 2), item(0, 1), item(0.3, 3), json::array({ 1, 2, 1 }) })),
            R"([{"period":"fiveHour","reset":818692800.0,"usedPercent":0.0},)"
            R"({"period":"weekly","reset":818692800.0,"usedPercent":100.0}])" },
        // Nested two arrays deep is found; inside an object it is not.
        { "[" + entry(kBoth) + "]", "fiveHour" },
        { json { { "x", json::parse(entry(kBoth)) } }.dump(), kMissing },
        { R"([["wrb.fr","jSf9Qc"]])", kMissing },
        { entry(kBoth, json::array({ 7 })), kParserSignIn },
        { entry(kBoth, json::array({ "7" })), "fiveHour" },
        { entry(kBoth, json::array({ true })), "fiveHour" },
        { entry(json::array({ item(1.01, 1), item(0, 2) })), kWindows },
        { entry(json::array({ item(-0.01, 1), item(0, 2) })), kWindows },
        { entry(json::array({ item(true, 1), item(0, 2) })), kWindows },
        { entry(json::array({ item(0, 1, 0), item(0, 2) })), kWindows },
        { entry(json::array({ item(0, 1, 1e11), item(0, 2) })), kWindows },
        { entry(json::array({ item(0, 1, 1e11 - 1), item(0, 2) })), "fiveHour" },
        { entry(json::array({ item(0, 1), item(0, 2), item(0, 2) })), kWindows },
        { entry(json::array({ json::array({ nullptr, 0.1, 1, 5 }), item(0, 2) })), kWindows },
        { entry(json::array({ item(0, 1), item(0, 2), 5 })), kMissing },
        // A window repeated in a second entry is as bad as one repeated in the first.
        { entry(kBoth) + "\n" + entry(json::array({ item(0, 1) })), kWindows },
        { "", kMissing },
        { "not json\n[broken", kMissing },
    };
    for (const auto& c : cases) {
        const auto got = outcome(c.body);
        // Here "fiveHour" marks a case that only has to parse, so finding the word is enough;
        // other expectations must match in full.
        if (c.expected == "fiveHour")
            EXPECT_NE(got.find("fiveHour"), std::string::npos) << c.body << " gave " << got;
        else
            EXPECT_EQ(got, c.expected) << c.body;
    }
}

TEST(GeminiParser, LinesBreakAtEveryNewlineCharacter)
{
    // The last three are the UTF-8 bytes of U+0085, U+2028 and U+2029. If a separator were not
    // seen as a line end, the digits and the entry would run together into text that is not valid
    // JSON.
    for (const std::string separator : { "\n", "\r", "\r\n", "\v", "\f", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9" })
        EXPECT_NE(outcome("123" + separator + entry(kBoth) + separator + "45").find("fiveHour"), std::string::npos)
            << json(separator).dump();
}

TEST(GeminiRecords, ErrorsAndJsonForms)
{
    EXPECT_STREQ(ProbeError::network(-1001).what(), "Network request failed (code -1001).");
    EXPECT_STREQ(ProbeError::http(500).what(), "Provider returned HTTP 500.");
    EXPECT_STREQ(ProbeError::deadline().what(), "Request deadline exceeded.");
    EXPECT_EQ(ProbeError::schema("HTTP"), ProbeError::schema("HTTP"));
    EXPECT_FALSE(ProbeError::schema("HTTP") == ProbeError::schema("Gemini windows"));

    // The window has no reset time: its key must be left out of the JSON, and reading that JSON
    // back must give an equal record.
    const Reading reading { Provider::gemini, { { "fiveHour", 25, std::nullopt } }, dateFromUnixSeconds(1.8e9) };
    const auto text = json(reading).dump();
    EXPECT_EQ(text.find("\"reset\""), std::string::npos);
    EXPECT_EQ(json::parse(text).get<Reading>(), reading);
    // A provider name that is not accepted has to throw, not fall back to some default.
    EXPECT_THROW(json::parse(R"("claude")").get<Provider>(), json::exception);
}
