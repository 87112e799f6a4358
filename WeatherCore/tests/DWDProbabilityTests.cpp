/*
 * Checks the way from a zipped DWD station file to rain probabilities per hour, and their use on a
 * Bright Sky forecast. extractKML() unpacks the archive, parseKML() reads the document, and
 * parse() covers both after checking the station identifier. The tests follow these stages and
 * compare the error sentence, which shows at which stage a bad input was stopped. The XML reader
 * is tested separately for the encodings and constructs it refuses. At the end, apply() must
 * either replace matching hours or return the forecast unchanged.
 */
#include <gtest/gtest.h>

#include "MeterCore/MeterError.h"
#include "WeatherCore/DWDProbabilityParser.h"
#include "WeatherCore/XmlEvents.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/TestData.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;

// The archives in data/dwd are written by tools/make_dwd_fixtures.py.
namespace {

std::string archive(const std::string& name)
{
    return testData("dwd/" + name + ".kmz");
}

// A KML document for station 10384 with the given time steps and wwP value list.
std::string kml(const std::vector<std::string>& steps, const std::string& values, const std::string& station = "10384")
{
    // The declaration at the start is exactly 21 characters long. latin1() and the last part of
    // the KMLDocuments test cut it off by that number, so a change here has to be made there as
    // well.
    std::string text = R"(<?xml version="1.0"?><kml:kml xmlns:kml="http://www.opengis.net/kml/2.2" )"
                       R"(xmlns:dwd="https://opendata.dwd.de/x"><kml:Document><kml:ExtendedData>)"
                       "<dwd:IssueTime>2024-05-01T03:00:00.000Z</dwd:IssueTime><dwd:ForecastTimeSteps>";
    for (const auto& step : steps)
        text += "<dwd:TimeStep>" + step + "</dwd:TimeStep>";
    // The blanks around the station are deliberate: the name has to be trimmed before it is
    // compared.
    text += "</dwd:ForecastTimeSteps></kml:ExtendedData><kml:Placemark><kml:name> " + station + " </kml:name>";
    // An empty value list leaves out the whole element, which gives a document without wwP rather
    // than one with an empty list.
    if (!values.empty())
        text += R"(<dwd:Forecast dwd:elementName="wwP"><dwd:value>)" + values + "</dwd:value></dwd:Forecast>";
    return text + "</kml:Placemark></kml:Document></kml:kml>";
}

// The document in UTF-16 (little-endian, with its byte-order mark), as expat would detect it.
std::string utf16(const std::string& text)
{
    std::string encoded = "\xFF\xFE";
    for (const char c : text)
        encoded += { c, '\0' };
    return encoded;
}

// The document declaring ISO-8859-1, with an "é" of it in a comment.
std::string latin1(std::string text)
{
    // The blank after the escape also ends it, since a hexadecimal escape takes in all the
    // hexadecimal digits that follow.
    return text.replace(0, 21, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!-- \xE9 -->");
}

const std::vector<std::string> kTwoSteps { "2024-05-01T10:00:00Z", "2024-05-01T11:00:00Z" };

} // namespace

TEST(DWDProbabilityParser, StationIdentifiers)
{
    // An identifier has five characters, digits or upper-case letters. The last bad one is five
    // bytes long but ends in a byte outside ASCII.
    for (const char* good : { "10384", "P0489", "ABCDE" })
        EXPECT_TRUE(DWDProbabilityParser::isStationID(good)) << good;
    for (const char* bad : { "1038", "10384X", "A-123", "abcde", "", "1038\xC3" })
        EXPECT_FALSE(DWDProbabilityParser::isStationID(bad)) << bad;
    // The archive itself is valid, so the sentence shows that a malformed identifier is refused on
    // its own account.
    expectSentence([] { DWDProbabilityParser::parse(archive("valid"), "abcde"); }, invalidSentence("DWD station"));
}

TEST(DWDProbabilityParser, ReadsTheRealStationFile)
{
    const auto forecast = DWDProbabilityParser::parse(archive("MOSMIX_L_P0036"), "P0036");
    EXPECT_EQ(forecast.stationID, "P0036");
    EXPECT_EQ(forecast.issuedAt, utc(2023, 4, 12, 9));
    // The first time step, 10:00, covers the hour from 09:00.
    ASSERT_FALSE(forecast.hourly.empty());
    // A time step marks the end of its hour, so results are keyed one hour earlier than the file
    // has them.
    EXPECT_EQ(forecast.hourly.begin()->first, utc(2023, 4, 12, 9));
    EXPECT_EQ(forecast.hourly.begin()->second, 80);
    EXPECT_EQ(forecast.hourly.at(utc(2023, 4, 12, 10)), 79);
    for (const auto& [hour, percent] : forecast.hourly)
        EXPECT_TRUE(percent >= 0 && percent <= 100);
    // "10385" is well formed but is not the station in the file, so it is the document that is
    // refused and not the identifier.
    expectSentence([] { DWDProbabilityParser::parse(archive("MOSMIX_L_P0036"), "10385"); },
        invalidSentence("DWD probability schema"));
}

TEST(DWDProbabilityParser, ArchivesGoodAndHostile)
{
    // An empty text means that the archive must be read. Otherwise the text names the check that
    // refuses it, so an archive stopped by a different check fails the test too.
    const std::map<std::string, std::string> expected {
        { "valid", "" },
        { "comment", "" },
        { "upper_case_name", "" },
        { "second_entry", "" },
        { "stored", "" },
        { "kml_txt_name", "DWD KML missing" },
        { "nine_entries", "DWD ZIP directory" },
        { "other_disk", "DWD ZIP directory" },
        { "truncated_archive", "DWD ZIP directory" },
        { "encrypted", "DWD ZIP entry" },
        { "name_past_end", "DWD ZIP entry" },
        { "bomb", "DWD ZIP limits" },
        { "local_method", "DWD ZIP limits" },
        { "local_header_in_directory", "DWD ZIP limits" },
        { "overlapping_directory", "DWD ZIP bounds" },
        { "bzip2", "DWD compression" },
        { "stored_size", "DWD stored size" },
        { "size_too_large", "DWD decompression" },
        { "truncated_stream", "DWD decompression" },
        { "wrong_crc", "DWD checksum" },
        { "size_too_small", "DWD checksum" },
        { "bomb_small_size", "DWD checksum" },
    };
    for (const auto& [name, detail] : expected) {
        SCOPED_TRACE(name);
        if (detail.empty()) {
            // The good archives go through the whole parse, so their contents are compared as well
            // and not just the fact that they unpack.
            const auto forecast = DWDProbabilityParser::parse(archive(name), "10384");
            // 35 % at 04:00 covers 03:00; "-" and 101 are skipped; 12 % at 07:00 covers 06:00.
            EXPECT_EQ(
                forecast.hourly, (std::map<Date, double> { { utc(2024, 5, 1, 3), 35 }, { utc(2024, 5, 1, 6), 12 } }));
            EXPECT_EQ(forecast.issuedAt, utc(2024, 5, 1, 3));
        } else {
            // For the bad ones extractKML() is enough: they have to fail before a document is
            // read.
            expectSentence([&] { DWDProbabilityParser::extractKML(archive(name)); }, invalidSentence(detail));
        }
    }
    // A flipped byte in the deflated data breaks the stream or its checksum.
    try {
        DWDProbabilityParser::extractKML(archive("flipped_byte"));
        // Without this line the test would pass silently if nothing were thrown.
        ADD_FAILURE() << "flipped byte accepted";
    } catch (const MeterError& error) {
        // Which of the two it is depends on how the damaged stream happens to decode, so both are
        // accepted. The payload is the detail without the sentence around it.
        EXPECT_TRUE(error.payload() == "DWD decompression" || error.payload() == "DWD checksum") << error.payload();
    }
    // One byte less than the 22 bytes of the smallest ZIP end record, and one byte more than 2
    // MiB. Both are refused with the same sentence.
    for (const std::size_t size : { std::size_t(21), std::size_t(2'097'153) })
        expectSentence(
            [&] { DWDProbabilityParser::extractKML(std::string(size, 'P')); }, invalidSentence("DWD ZIP directory"));
}

TEST(DWDProbabilityParser, KMLDocuments)
{
    const auto read = [](const std::string& text) { return DWDProbabilityParser::parseKML(text, "10384"); };
    // Values may be separated by blanks and line breaks alike. They are matched to the time steps
    // by position, and the step at 10:00 again fills the hour from 09:00.
    EXPECT_EQ(read(kml(kTwoSteps, " 35.00\n 40 ")).hourly,
        (std::map<Date, double> { { utc(2024, 5, 1, 9), 35 }, { utc(2024, 5, 1, 10), 40 } }));
    // A later equal step overwrites the earlier value.
    EXPECT_EQ(read(kml({ "2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z" }, "35 60")).hourly.at(utc(2024, 5, 1, 9)), 60);

    struct Case {
        const char* name;
        std::string document;
        std::string sentence;
    };
    const std::string schema = invalidSentence("DWD probability schema");
    // A document type is refused under the size sentence even behind the root element. In UTF-16
    // its letters are separated by zero bytes, and the refusal comes as a schema error. The blanks
    // in the size case alone fill 8 MiB, so the document in front of them takes it over the limit.
    // Values that are present but unusable are not a schema error: they get a sentence of their
    // own, which says that the station has no probabilities.
    const std::vector<Case> refused {
        { "document type", "<!DOCTYPE kml>" + kml(kTwoSteps, "1 2"), invalidSentence("DWD XML size") },
        { "document type after the root", kml(kTwoSteps, "1 2") + "<!DOCTYPE kml>", invalidSentence("DWD XML size") },
        { "document type in UTF-16", utf16("<!DOCTYPE kml>" + kml(kTwoSteps, "1 2")), schema },
        { "UTF-16 without a document type", utf16(kml(kTwoSteps, "1 2")), schema },
        { "Latin-1 letter declared", latin1(kml(kTwoSteps, "1 2")), schema },
        { "over 8 MiB", kml(kTwoSteps, "1 2") + std::string(8'388'608, ' '), invalidSentence("DWD XML size") },
        { "not well-formed", kml(kTwoSteps, "1 2").substr(0, 200), schema },
        { "another station", kml(kTwoSteps, "1 2", "10385"), schema },
        { "fewer values than steps", kml(kTwoSteps, "1"), schema },
        { "no wwP at all", kml(kTwoSteps, ""), schema },
        { "no steps", kml({}, "1"), schema },
        { "only missing values", kml(kTwoSteps, "- x"), "DWD has no hourly probabilities at this station." },
        { "only values above 100", kml(kTwoSteps, "101 250"), "DWD has no hourly probabilities at this station." },
        { "hexadecimal and infinite", kml(kTwoSteps, "0x10 inf"), "DWD has no hourly probabilities at this station." },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        expectSentence([&] { read(c.document); }, c.sentence);
    }
    // The valid file in UTF-16, its TTT values padded with an internal entity to 7.8 MB of blanks.
    expectSentence([] { DWDProbabilityParser::parse(archive("utf16_entity"), "10384"); },
        invalidSentence("DWD probability schema"));
    // Read as UTF-8 whatever the declaration says: the DWD declares ISO-8859-1 and writes ASCII,
    // and a byte-order mark of UTF-8 is passed over.
    std::string declared = kml(kTwoSteps, "1 2");
    // Replaces the 21 characters of the plain declaration with a byte-order mark and a declaration
    // that names another encoding.
    declared.replace(0, 21,
        "\xEF\xBB\xBF"
        R"(<?xml version="1.0" encoding="ISO-8859-1"?>)");
    // Both values are found, so neither the mark nor the declared encoding gets in the way.
    EXPECT_EQ(read(declared).hourly.size(), 2U);
}

TEST(XmlEvents, ReadsOnlyPlainUTF8Documents)
{
    std::string text;
    // Only the text callback is set. An XML reader may deliver one text in several chunks, so they
    // are appended instead of assigned.
    const XmlEvents::Handler handler { {}, {}, [&](std::string_view chunk) { text.append(chunk); } };
    // The literal is split because "b" is a hexadecimal digit and would otherwise become part of
    // the escape before it.
    EXPECT_TRUE(XmlEvents::read("<r>a\xC3\xA9"
                                "b</r>",
        handler));
    EXPECT_EQ(text,
        "a\xC3\xA9"
        "b");

    const auto nestedDocument = [](int depth) {
        std::string document;
        for (int i = 0; i < depth; ++i)
            document += "<a>";
        for (int i = 0; i < depth; ++i)
            document += "</a>";
        return document;
    };
    // The greatest depth is still accepted, and one level more is among the refused documents
    // below.
    EXPECT_TRUE(XmlEvents::read(nestedDocument(XmlEvents::kMaxDepth), handler));
    // The UTF-16 texts are given with their length, 10 bytes with the mark and 8 without, because
    // a string built from the bare literal would end at the first zero byte.
    const std::vector<std::pair<const char*, std::string>> refused {
        { "not well-formed", "<r><s></r>" },
        { "internal entity", R"(<!DOCTYPE r [<!ENTITY e "x">]><r>&e;</r>)" },
        { "external entity", R"(<!DOCTYPE r [<!ENTITY e SYSTEM "file:///etc/passwd">]><r>a&e;b</r>)" },
        { "document type without a subset", R"(<?xml version="1.0"?><!DOCTYPE r SYSTEM "r.dtd"><r/>)" },
        { "UTF-16 with a byte-order mark", std::string("\xFF\xFE<\0r\0/\0>\0", 10) },
        { "UTF-16 without one", std::string("<\0r\0/\0>\0", 8) },
        { "Latin-1 letter declared",
            R"(<?xml version="1.0" encoding="ISO-8859-1"?><r>)"
            "\xE9</r>" },
        { "nested one level too deep", nestedDocument(XmlEvents::kMaxDepth + 1) },
    };
    for (const auto& [name, document] : refused)
        EXPECT_FALSE(XmlEvents::read(document, handler)) << name;
}

TEST(DWDProbabilityForecast, AppliesOnlyToItsOwnRecentBrightSkyForecast)
{
    DWDProbabilityForecast probabilities { "10384", utc(2024, 5, 1, 3), { { utc(2024, 5, 1, 9), 35 } } };
    SourceForecast brightSky;
    brightSky.source = WeatherSource::brightSky;
    brightSky.fetchedAt = utc(2024, 5, 1, 8);
    brightSky.station = "Berlin-Tempelhof";
    brightSky.probabilityStationID = "10384";
    // Set to a visible value to show that apply() clears it when the probabilities are used.
    brightSky.coverage = "dropped";
    ForecastPoint nine;
    nine.time = utc(2024, 5, 1, 9);
    nine.rainChance = 80;
    // Copied with its rain chance of 80. The file has no value for 10:00, so this hour must keep
    // that number.
    ForecastPoint ten = nine;
    ten.time = utc(2024, 5, 1, 10);
    brightSky.points = { nine, ten };

    const SourceForecast applied = probabilities.apply(brightSky);
    EXPECT_EQ(applied.points[0].rainChance, 35); // the file's value replaces Bright Sky's own
    EXPECT_EQ(applied.points[1].rainChance, 80);
    EXPECT_EQ(applied.station, "Berlin-Tempelhof");
    EXPECT_FALSE(applied.coverage);

    struct Case {
        const char* name;
        std::function<void(SourceForecast&)> change;
    };
    // The run is from 03:00 on 1 May, so 21:00 that day and 09:00 the day before are exactly 18
    // hours away, and that is already too far. The other cases each break one condition: the
    // source, a matching station, or having a station at all.
    for (const auto& c :
        std::vector<Case> { { "18 hours after the run", [](SourceForecast& f) { f.fetchedAt = utc(2024, 5, 1, 21); } },
            { "18 hours before the run", [](SourceForecast& f) { f.fetchedAt = utc(2024, 4, 30, 9); } },
            { "another source", [](SourceForecast& f) { f.source = WeatherSource::metNorway; } },
            { "another station", [](SourceForecast& f) { f.probabilityStationID = "10385"; } },
            { "no station", [](SourceForecast& f) { f.probabilityStationID.reset(); } } }) {
        SourceForecast other = brightSky;
        c.change(other);
        // The whole forecast is compared, so the coverage text has to survive as well when nothing
        // is applied.
        EXPECT_EQ(probabilities.apply(other), other) << c.name;
    }
    SourceForecast justInside = brightSky;
    // One second less than 18 hours after the run, which is still close enough.
    justInside.fetchedAt = utc(2024, 5, 1, 20, 59, 59);
    EXPECT_EQ(probabilities.apply(justInside).points[0].rainChance, 35);
}
