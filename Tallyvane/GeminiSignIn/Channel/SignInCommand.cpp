/*
 * Turns a sign-in command into one line of JSON and back, as an object with a single member whose
 * key names the kind. The writing and reading sides spell out the same member names and must
 * change together, because reading refuses any object with a member more or less. Wrong types and
 * values surface as exceptions inside read, which turns them into an empty result.
 */
#include "Tallyvane/GeminiSignIn/Channel/SignInCommand.h"

#include <vector>

#include "MeterCore/JsonFields.h"
#include "MeterCore/JsonGuard.h"

namespace tallyvane {

namespace {

using json_fields::required;
using nlohmann::json;

json textOf(const QString& text)
{
    return text.toStdString();
}

QString qtText(const json& object, std::string_view key)
{
    return QString::fromStdString(required<std::string>(object, key));
}

bool hasExactly(const json& object, std::initializer_list<std::string_view> keys)
{
    // Equal size plus the presence of each key rules out extra members, provided the listed keys
    // are distinct.
    if (!object.is_object() || object.size() != keys.size())
        return false;
    for (const auto key : keys)
        if (!object.contains(key))
            return false;
    return true;
}

SignInCommand readStart(const json& body)
{
    if (!hasExactly(body, { "usagePage", "allowedDomains", "accountHost", "profileFolder" }))
        throw std::invalid_argument("start");
    GeminiWebSettings settings;
    // Strict mode rejects malformed text instead of repairing it, so the validity check below can
    // catch it.
    settings.usagePage = QUrl(qtText(body, "usagePage"), QUrl::StrictMode);
    for (const auto& domain : required<std::vector<std::string>>(body, "allowedDomains"))
        settings.allowedDomains.append(QString::fromStdString(domain));
    settings.accountHost = qtText(body, "accountHost");
    settings.profileFolder = qtText(body, "profileFolder");
    if (!settings.usagePage.isValid() || settings.usagePage.scheme() != QStringLiteral("https")
        || settings.profileFolder.isEmpty())
        throw std::invalid_argument("start");
    return SignInCommand::start(std::move(settings));
}

} // namespace

SignInCommand SignInCommand::start(GeminiWebSettings settings)
{
    SignInCommand command;
    command.kind = Kind::start;
    command.settings = std::move(settings);
    return command;
}

SignInCommand SignInCommand::present()
{
    // Relies on `present` being the default kind in the struct.
    return {};
}

SignInCommand SignInCommand::connection(QString text, bool checkEnabled)
{
    SignInCommand command;
    command.kind = Kind::connection;
    command.text = std::move(text);
    command.checkEnabled = checkEnabled;
    return command;
}

std::string SignInCommand::line() const
{
    json message;
    switch (kind) {
    case Kind::start: {
        json domains = json::array();
        for (const auto& domain : settings.allowedDomains)
            domains.push_back(textOf(domain));
        message["start"] = { { "usagePage", textOf(settings.usagePage.toString()) }, { "allowedDomains", domains },
            { "accountHost", textOf(settings.accountHost) }, { "profileFolder", textOf(settings.profileFolder) } };
        break;
    }
    case Kind::present:
        message["present"] = true;
        break;
    case Kind::connection:
        message["connection"] = { { "text", textOf(text) }, { "checkEnabled", checkEnabled } };
        break;
    }
    // Unindented JSON escapes line feeds within strings, so the one added here is the only one and
    // a text of several lines still travels as one command.
    return message.dump() + '\n';
}

std::optional<SignInCommand> SignInCommand::read(std::string_view line)
{
    const auto message = parseWithinDepth(line, 4);
    if (!message || !message->is_object() || message->size() != 1)
        return std::nullopt;
    // A missing or mistyped member throws here, as does a refused start; both end at the empty
    // result below.
    try {
        const auto entry = message->begin();
        const std::string& key = entry.key();
        const json& body = entry.value();
        if (key == "start")
            return readStart(body);
        // Only the JSON value true matches; 1 or "true" is refused.
        if (key == "present" && body == true)
            return present();
        if (key == "connection" && hasExactly(body, { "text", "checkEnabled" }))
            return connection(qtText(body, "text"), required<bool>(body, "checkEnabled"));
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace tallyvane
