/*
 * Checks the line splitter of the sign-in channel and the commands and events that travel over it
 * as lines of JSON. The round-trip tests write a message with line(), strip its line feed and read
 * it back, because the splitter hands out lines without one. The refusal tests feed broken
 * messages to read(), which must return none for each of them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tallyvane/GeminiSignIn/Channel/BoundedLines.h"
#include "Tallyvane/GeminiSignIn/Channel/SignInCommand.h"
#include "Tallyvane/GeminiSignIn/Channel/SignInEvent.h"

using namespace tallyvane;

namespace {

// Takes lines until next() returns none, so a second call sees only lines completed since the
// first.
std::vector<std::string> drain(BoundedLines& lines)
{
    std::vector<std::string> taken;
    while (auto line = lines.next())
        taken.push_back(*line);
    return taken;
}

// Does to a written message what BoundedLines does on the way to the reader. The line must not be
// empty, since back() and pop_back() need a last character.
std::string withoutLineFeed(std::string line)
{
    EXPECT_EQ(line.back(), '\n');
    line.pop_back();
    return line;
}

} // namespace

TEST(BoundedLines, JoinsLinesAcrossChunksAndRefusesOneOverTheLimitForGood)
{
    BoundedLines lines(8);
    EXPECT_TRUE(lines.append("ab"));
    EXPECT_TRUE(drain(lines).empty());
    // The limit of 8 does not count the line feed, so "12345678" just fits. The first "c"
    // completes the "ab" held from the previous chunk, and the second line feed in a row yields an
    // empty line.
    EXPECT_TRUE(lines.append("c\n\n12345678\nxy"));
    EXPECT_EQ(drain(lines), (std::vector<std::string> { "abc", "", "12345678" }));
    // The unfinished "xy" grows past the limit without a line feed.
    EXPECT_FALSE(lines.append("1234567"));
    EXPECT_TRUE(lines.overflowed());
    // Overflow is final: "xy" and "1234567" made 9 characters, and after that even the short,
    // complete line "ok" is refused.
    EXPECT_FALSE(lines.append("\nok\n"));
    EXPECT_TRUE(drain(lines).empty());

    // A long line inside one chunk is refused even when it is complete.
    BoundedLines single(4);
    // "ok" is complete and within the limit, yet it is not handed out either, because the same
    // chunk overflows.
    EXPECT_FALSE(single.append("ok\ntoo long\n"));
    EXPECT_TRUE(drain(single).empty());
}

TEST(SignInCommand, EveryCommandReadsBackAsWritten)
{
    const auto settings = GeminiWebSettings::standard("gemini.google.com", QStringLiteral("/home/u/.config/x/profile"));
    const auto start = SignInCommand::read(withoutLineFeed(SignInCommand::start(settings).line()));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->kind, SignInCommand::Kind::start);
    EXPECT_EQ(start->settings.usagePage, settings.usagePage);
    EXPECT_EQ(start->settings.allowedDomains, settings.allowedDomains);
    EXPECT_EQ(start->settings.accountHost, settings.accountHost);
    // The settings are compared member by member, so a member added to them needs its own check
    // here.
    EXPECT_EQ(start->settings.profileFolder, settings.profileFolder);

    const auto present = SignInCommand::read(withoutLineFeed(SignInCommand::present().line()));
    ASSERT_TRUE(present);
    EXPECT_EQ(present->kind, SignInCommand::Kind::present);

    // The line feed inside the text must come back as part of it without splitting the message,
    // and the curly quotes and the ellipsis cover text beyond ASCII.
    const QString text = QStringLiteral("Checking \u201cyour\u201d session\u2026\nnow");
    const auto connection = SignInCommand::read(withoutLineFeed(SignInCommand::connection(text, true).line()));
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->kind, SignInCommand::Kind::connection);
    EXPECT_EQ(connection->text, text);
    EXPECT_TRUE(connection->checkEnabled);
}

TEST(SignInCommand, RefusesAnythingButOneWellFormedCommand)
{
    // The message with both "present" and "connection" holds two members that are valid alone, so
    // it is refused for carrying more than one command. The "start" cases each spoil one setting:
    // a plain http page, a number among the domains, an empty profile folder and a missing one.
    for (const std::string line :
        {
            "",
            "not json",
            "[]",
            R"({})",
            R"({"present":true,"connection":{"text":"a","checkEnabled":true}})",
            R"({"present":false})",
            R"({"close":true})",
            R"({"connection":{"text":"a"}})",
            R"({"connection":{"text":1,"checkEnabled":true}})",
            R"({"connection":{"text":"a","checkEnabled":true,"extra":1}})",
            R"({"start":{"usagePage":"http://gemini.google.com/usage","allowedDomains":[],"accountHost":"a","profileFolder":"/p"}})",
            R"({"start":{"usagePage":"https://gemini.google.com/usage","allowedDomains":[1],"accountHost":"a","profileFolder":"/p"}})",
            R"({"start":{"usagePage":"https://gemini.google.com/usage","allowedDomains":[],"accountHost":"a","profileFolder":""}})",
            R"({"start":{"usagePage":"https://gemini.google.com/usage","allowedDomains":[],"accountHost":"a"}})",
            R"({"connection":{"text":[[[[[["deep"]]]]]],"checkEnabled":true}})",
        })
        EXPECT_FALSE(SignInCommand::read(line)) << line;
}

TEST(SignInEvent, EveryEventReadsBackAsWritten)
{
    // The quotes in the value need escaping. The half second in the expiry is exact in binary, so
    // the number itself loses nothing to rounding before the events are compared with ==.
    const HttpCookie session { "__Secure-1PSID", "v=1;\"quoted\"", ".google.com", "/", true,
        dateFromUnixSeconds(1'900'000'000.5) };
    // Without an expiry the cookie is written with five members instead of six, which covers the
    // other count that readCookie() accepts.
    const HttpCookie browserSession { "__Secure-1PSIDTS", "ts", "google.com", "/", true, std::nullopt };
    for (const auto& event : { SignInEvent::check(), SignInEvent::closed(), SignInEvent::sessionCookies({}),
             SignInEvent::sessionCookies({ session, browserSession }),
             SignInEvent::failed("The shared library was not found.") }) {
        const auto read = SignInEvent::read(withoutLineFeed(event.line()));
        ASSERT_TRUE(read) << event.line();
        EXPECT_EQ(*read, event) << event.line();
    }
}

TEST(SignInEvent, RefusesAnythingButOneWellFormedEvent)
{
    std::string tooMany = R"({"cookies":[)";
    // The <= makes 65 cookies, one over the limit of 64. Each is valid by itself, so only their
    // number can refuse the message.
    for (std::size_t index = 0; index <= SignInEvent::kCookieLimit; ++index)
        tooMany += std::string(index ? "," : "") + R"({"name":"a","value":"b","domain":"c","path":"/","secure":true})";
    tooMany += "]}";
    for (const std::string& line : std::vector<std::string> {
             "",
             "{\"check\":true}{\"closed\":true}",
             R"({"check":1})",
             R"({"check":true,"closed":true})",
             R"({"failed":null})",
             R"({"cookies":{}})",
             R"({"cookies":[{"name":"a","value":"b","domain":"c","path":"/"}]})",
             R"({"cookies":[{"name":"","value":"b","domain":"c","path":"/","secure":true}]})",
             R"({"cookies":[{"name":"a","value":"b","domain":"c","path":"/","secure":"yes"}]})",
             R"({"cookies":[{"name":"a","value":"b","domain":"c","path":"/","secure":true,"expires":"soon"}]})",
             R"({"cookies":[{"name":"a","value":"b","domain":"c","path":"/","secure":true,"expires":1e999}]})",
             R"({"cookies":[{"name":"a","value":"b","domain":"c","path":"/","secure":true,"httpOnly":true}]})",
             tooMany,
         })
        EXPECT_FALSE(SignInEvent::read(line)) << line.substr(0, 120);
}
