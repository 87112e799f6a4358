#include "WeatherCore/PublicWeatherAlert.h"

#include <array>
#include <cctype>
#include <random>

#include "MeterCore/JsonFields.h"

namespace tallyvane {

using namespace json_fields;

namespace {
constexpr std::array<std::size_t, 4> kDashes { 8, 13, 18, 23 };

bool isDash(std::size_t index)
{
    return std::find(kDashes.begin(), kDashes.end(), index) != kDashes.end();
}
} // namespace

std::optional<std::string> canonicalUUID(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    std::string result(text);
    for (std::size_t i = 0; i < result.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(result[i]);
        if (isDash(i) ? c != '-' : !std::isxdigit(c))
            return std::nullopt;
        result[i] = static_cast<char>(std::toupper(c));
    }
    return result;
}

std::string PublicWeatherAlert::newID()
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    thread_local std::mt19937_64 generator { std::random_device {}() };
    std::uniform_int_distribution<int> nibble(0, 15);
    std::string id(36, '-');
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (!isDash(i))
            id[i] = kHex[nibble(generator)];
    }
    id[14] = '4'; // version 4
    id[19] = kHex[8 + nibble(generator) % 4]; // RFC 4122 variant
    return id;
}

void to_json(nlohmann::json& j, const PublicWeatherAlert& alert)
{
    j = { { "id", alert.id }, { "title", alert.title }, { "summary", alert.summary }, { "severity", alert.severity },
        { "effective", alert.effective }, { "expires", alert.expires } };
    putOptional(j, "url", alert.url);
}

void from_json(const nlohmann::json& j, PublicWeatherAlert& alert)
{
    const auto id = canonicalUUID(required<std::string>(j, "id"));
    if (!id)
        fail(j, "alert id is no UUID");
    alert.id = *id;
    alert.title = required<std::string>(j, "title");
    alert.summary = required<std::string>(j, "summary");
    alert.severity = required<std::string>(j, "severity");
    alert.effective = required<Date>(j, "effective");
    alert.expires = required<Date>(j, "expires");
    alert.url = optional<std::string>(j, "url");
}

} // namespace tallyvane
