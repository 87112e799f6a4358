/*
 * Turns defaults values into tagged JSON objects and back. Writing picks the tag from the type the
 * variant holds and reading picks the type from the tag, so both lists of tags must match. Arrays
 * recurse in both directions, but only reading checks the shape and bounds the depth, handing bad
 * input to fail.
 */
#include "Platform/Qt/DefaultsValue.h"

#include <QByteArray>

#include "MeterCore/JsonFields.h"

namespace tallyvane {

using json_fields::fail;
using json_fields::strictGet;

namespace {

// Nesting is bounded so a hostile file cannot exhaust the stack while decoding.
constexpr int kMaxDepth = 16;

DefaultsValue decode(const nlohmann::json& j, int depth)
{
    // The outermost value has depth 0 and each enclosing array adds one, so a value inside 16
    // arrays is still read and one inside 17 is refused.
    if (depth > kMaxDepth)
        fail(j, "defaults nested too deeply");
    if (!j.is_object() || j.size() != 1)
        fail(j, "expected a typed defaults value");
    const auto member = j.begin();
    const std::string& tag = member.key();
    const nlohmann::json& content = member.value();
    if (tag == "bool")
        return { strictGet<bool>(content) };
    if (tag == "number")
        return { strictGet<double>(content) };
    if (tag == "text")
        return { strictGet<std::string>(content) };
    if (tag == "date")
        return { content.get<Date>() };
    if (tag == "data") {
        const auto text = strictGet<std::string>(content);
        // Without the abort flag Qt skips characters outside the Base64 alphabet, and a damaged
        // record would read back as different bytes.
        auto decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromStdString(text), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            fail(content, "expected Base64 data");
        return { DefaultsData { decoded.decoded.toStdString() } };
    }
    if (tag == "array") {
        if (!content.is_array())
            fail(content, "expected an array");
        DefaultsValue::Array elements;
        elements.reserve(content.size());
        for (const auto& element : content)
            elements.push_back(decode(element, depth + 1));
        return { std::move(elements) };
    }
    fail(j, "unknown defaults type");
}

} // namespace

void to_json(nlohmann::json& j, const DefaultsValue& value)
{
    std::visit(
        [&j](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The inner braces pair a name with a value, which the JSON library takes as an object
            // member: true becomes {"bool": true}.
            if constexpr (std::is_same_v<T, bool>)
                j = { { "bool", v } };
            else if constexpr (std::is_same_v<T, double>)
                j = { { "number", v } };
            else if constexpr (std::is_same_v<T, std::string>)
                j = { { "text", v } };
            else if constexpr (std::is_same_v<T, DefaultsData>)
                j = { { "data", QByteArray::fromStdString(v.bytes).toBase64().toStdString() } };
            else if constexpr (std::is_same_v<T, Date>)
                j = { { "date", v } };
            else
                j = { { "array", v } };
        },
        value.value);
}

void from_json(const nlohmann::json& j, DefaultsValue& value)
{
    value = decode(j, 0);
}

} // namespace tallyvane
