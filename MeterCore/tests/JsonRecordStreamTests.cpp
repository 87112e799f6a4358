/*
 * Checks reading and writing a JSON list one record at a time against handling the document whole.
 * Reading hands each record to a callback and returns the remaining members, or nothing when the
 * text is refused; an empty member name means the document itself is the list. Expected results
 * come from the JSON library's own parser and from StoredFile's encoder, so the streamed path has
 * to agree with both. Refusals are told apart from running out of memory, which reaches the caller
 * as an exception.
 */
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/JsonRecordStream.h"
#include "MeterCore/StoredFile.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

struct Streamed {
    // Filled as the callback is called and not taken back on a refusal, so the records count only
    // when rest is set.
    std::vector<json> records;
    std::optional<json> rest;
};

Streamed streamed(const std::string& text, const std::string& member, int maxDepth = kMaxJsonDepth)
{
    Streamed result;
    result.rest = json_records::stream(
        text, member, [&](json&& record) { result.records.push_back(std::move(record)); }, maxDepth);
    return result;
}

} // namespace

// Whatever the stream takes, the document parser reads alike: the same records in the same order,
// and the same other members (a repeated one keeps its last value).
TEST(JsonRecordStream, ReadsTheRecordsAndMembersTheDocumentParserReads)
{
    struct Case {
        const char* text;
        const char* member;
    };
    const Case cases[] = {
        { "[]", "" },
        { R"( [ {"a": 1}, {"b": [1, 2, {"c": null}]}, 3, "x", true, [], {} ] )", "" },
        { R"([{"minute": 7.5e8, "id": "1:a\"b\\n", "pid": -3, "big": 18446744073709551615}])", "" },
        { R"({"buckets": [{"start": 1}, {"start": 2}], "lastRecorded": 5})", "buckets" },
        { R"({"lastRecorded": 5, "buckets": [], "other": {"x": [1, {"buckets": 2}]}})", "buckets" },
        { R"({"a": {"buckets": [9]}, "buckets": [2], "x": 1, "x": [3]})", "buckets" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = streamed(c.text, c.member);
        ASSERT_TRUE(result.rest);
        json document = json::parse(c.text);
        json list = document;
        // With a member name, the list is that member and the rest is the document without it.
        // Otherwise the rest is an empty object, not null. In the last case the records are [2],
        // and the "buckets" nested in "a" stays in the rest.
        if (*c.member) {
            list = document.at(c.member);
            document.erase(c.member);
        } else {
            document = json::object();
        }
        EXPECT_EQ(json(result.records), list);
        EXPECT_EQ(*result.rest, document);
    }
}

TEST(JsonRecordStream, RefusesWhatIsNotJsonOrNotOfTheShape)
{
    struct Case {
        const char* text;
        const char* member;
        const char* why;
    };
    // Some of these are well-formed JSON and are refused for other reasons. 1e999 is too large for
    // a double, and a second "buckets" is refused although other members may repeat.
    const Case cases[] = {
        { "", "", "empty" },
        { "[1,]", "", "not JSON" },
        { "[1] [2]", "", "text after the document" },
        { "[{\"a\": 1}", "", "cut short" },
        { "\"text\"", "", "a scalar document" },
        { "{\"a\": 1}", "", "an object where the list is the document" },
        { "[1]", "buckets", "a list where the object is the document" },
        { "{}", "buckets", "the member missing" },
        { "{\"buckets\": {}}", "buckets", "the member an object" },
        { "{\"buckets\": 3}", "buckets", "the member a number" },
        { "{\"buckets\": [], \"buckets\": []}", "buckets", "the member twice" },
        { "[1e999]", "", "an infinity" },
        { "{\"buckets\": [], \"x\": -1e400}", "buckets", "an infinity outside the list" },
        { "[1, NaN]", "", "NaN" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(streamed(c.text, c.member).rest);
    }
}

TEST(JsonRecordStream, RefusesNestingDeeperThanTheGuardWherever)
{
    // The list and the object holding it count as levels, as the document parser's guard counts.
    EXPECT_TRUE(streamed("[[[1]]]", "", 3).rest);
    EXPECT_FALSE(streamed("[[[[1]]]]", "", 3).rest);
    // Three levels: the object, the list and the record [1]. One more bracket makes four and is
    // refused.
    EXPECT_TRUE(streamed(R"({"buckets": [[1]]})", "buckets", 3).rest);
    EXPECT_FALSE(streamed(R"({"buckets": [[[1]]]})", "buckets", 3).rest);
    // The depth is also checked in members outside the list, here one that comes before it.
    EXPECT_FALSE(streamed(R"({"x": [[[1]]], "buckets": []})", "buckets", 3).rest);
}

TEST(JsonRecordStream, ARecordThatDoesNotDecodeRefusesTheList)
{
    EXPECT_EQ(json_records::decodeList<int>("[1, 2, 3]"), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(json_records::decodeList<int>("[]"), std::vector<int> {});
    // One record of the wrong type refuses the whole list; the 1 before it is not returned as a
    // partial result.
    EXPECT_FALSE(json_records::decodeList<int>(R"([1, "2", 3])"));
    // An ordinary exception from the callback becomes a refusal and does not reach the caller.
    EXPECT_FALSE(json_records::stream("[1, 2]", {}, [](json&& record) {
        if (record == 2)
            throw std::runtime_error("refused");
    }));
    // Running out of memory while decoding is no fault of the file: the caller learns it and keeps
    // the file, where a refusal would have it set aside.
    int seen = 0;
    EXPECT_THROW(json_records::stream(R"({"buckets": [1, 2, 3]})", "buckets",
                     [&](json&&) {
                         if (++seen == 2)
                             throw std::bad_alloc();
                     }),
        std::bad_alloc);
    // The exception stops the reading at once, so the third record is never handed over.
    EXPECT_EQ(seen, 2);
}

// A list encoded a record at a time is the file the whole document's encoding gives, byte for byte.
TEST(JsonRecordStream, EncodesAListAsTheWholeDocumentDoes)
{
    // Covers the empty list, an empty object, escapes, a control character, non-ASCII text, nested
    // arrays and records that are not objects, where separators and escaping could differ between
    // the two encoders.
    const std::vector<std::vector<json>> lists = {
        {},
        { json::object() },
        { { { "minute", 7.5e8 }, { "id", "12:fire\"fox\n" }, { "pid", -1 }, { "download", 0.1 } },
            { { "z", json::array({ 1, 2.5, nullptr, true }) }, { "a", "é\u0001" } }, 3, "x" },
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(json(list).dump());
        EXPECT_EQ(json_records::encodeList(list), StoredFile::encodeJson(json(list)));
        EXPECT_EQ(json_records::decodeList<json>(json_records::encodeList(list)), list);
    }
    // The JSON library would write an infinity as null and lose the value silently, so encoding
    // has to throw. The bad value sits in the second record, after one that encodes well.
    const std::vector<json> nonFinite { 1, { { "x", std::numeric_limits<double>::infinity() } } };
    EXPECT_THROW((void)json_records::encodeList(nonFinite), JsonEncodingError);
}
