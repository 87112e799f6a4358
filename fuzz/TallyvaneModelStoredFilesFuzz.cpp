// The program's own stored files and the messages of its own helper processes are local input
// that anything of the user's may have damaged or sent: the first byte picks the reader, the rest
// is the file or the message. Whatever decodes also encodes; anything else must end in the
// reader's own error or no value, never in a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "MeterCore/SecretStore.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Platform/Qt/SingleInstance.h"
#include "Tallyvane/GeminiSignIn/Channel/BoundedLines.h"
#include "Tallyvane/GeminiSignIn/Channel/SignInCommand.h"
#include "Tallyvane/GeminiSignIn/Channel/SignInEvent.h"
#include "Tallyvane/Model/GeminiSessionStore.h"
#include "Tallyvane/Model/GeoClueAnswer.h"
#include "Tallyvane/Model/ModelReading.h"
#include "Tallyvane/Model/RefreshObservation.h"
#include "Tallyvane/Model/RemoteSwitches.h"
#include "Tallyvane/Model/SavedLocations.h"
#include "Tallyvane/Model/WeatherCache.h"
#include "fuzz/StoredFileFuzzing.h"

namespace {

using namespace tallyvane;
namespace fs = std::filesystem;

// The keyring as the session store sees it, holding the fuzzed secret.
class HeldSecret : public SecretStore {
public:
    explicit HeldSecret(std::string secret)
        : m_secret(std::move(secret))
    {
    }
    std::optional<std::string> read(std::string_view, std::string_view) override { return m_secret; }
    void replace(std::string_view, std::string_view, std::string_view secret) override { m_secret = secret; }
    void remove(std::string_view, std::string_view) override { m_secret.reset(); }

private:
    std::optional<std::string> m_secret;
};

const fs::path& folder()
{
    static const fs::path made = makeTemporaryFolder("tallyvane-fuzz-stores-");
    // Registered once the path exists, so it runs before the path is destroyed.
    [[maybe_unused]] static const bool removed = std::atexit([] {
        std::error_code ignored;
        fs::remove_all(folder(), ignored);
    }) == 0;
    return made;
}

// defaults.json as the program starts with it, and what its readers make of the values.
void defaultsFile(std::string_view file, bool rewrite)
{
    const auto path = folder() / "defaults.json";
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder(), ignored))
        fs::remove_all(entry.path(), ignored);
    std::ofstream(path, std::ios::binary).write(file.data(), std::streamsize(file.size()));
    DefaultsStore defaults(path);
    const auto locations = SavedLocations::read(defaults);
    (void)RemoteSwitches::appleWeatherEnabled(defaults);
    (void)RemoteSwitches::isDue(defaults, dateFromUnixSeconds(1.8e9));
    (void)defaults.texts("models.enabled");
    if (rewrite)
        SavedLocations::write(defaults, locations); // flushed as the store ends
}

// A value of the type the next byte picks, read from the bytes after it: what a GeoClue answer may
// hold where a coordinate belongs.
QVariant answerValue(std::string_view& bytes)
{
    if (bytes.empty())
        return {};
    const char kind = bytes.front();
    bytes.remove_prefix(1);
    const auto take = [&](std::size_t count) {
        const auto taken = bytes.substr(0, count);
        bytes.remove_prefix(taken.size());
        return taken;
    };
    switch (kind % 6) {
    case 0: {
        double number = 0;
        const auto raw = take(sizeof number);
        std::memcpy(&number, raw.data(), raw.size());
        return number;
    }
    case 1:
        return QString::fromUtf8(take(16));
    case 2:
        return qlonglong(bytes.empty() ? 0 : std::int8_t(take(1).front()));
    case 3:
        return !bytes.empty() && (take(1).front() & 1);
    case 4:
        return QVariant::fromValue(QDBusVariant(answerValue(bytes)));
    default:
        return QVariantList { answerValue(bytes) };
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto selected = fuzzing::selectedFile(data, size);
    if (!selected)
        return 0;
    const auto [selector, file] = *selected;
    switch (selector % 10) {
    case 0:
        fuzzing::decodeStored<ModelReadings>(file); // models.json
        break;
    case 1:
        fuzzing::decodeStored<WeatherCache>(file); // forecast.json
        break;
    case 2: {
        // One line of runtime-events.jsonl, in a buffer with the decoder's padding beyond it.
        std::string line(file);
        line.reserve(line.size() + simdjson::SIMDJSON_PADDING);
        if (const auto observation = decodeJournalLine(line, line.capacity()))
            (void)observation->id();
        break;
    }
    case 3:
        fuzzing::decodeStored<std::map<std::string, DefaultsValue>>(file);
        break;
    case 4:
    case 5:
        defaultsFile(file, selector % 10 == 5);
        break;
    case 6: {
        // The Gemini session's cookie list as the keyring holds it, read and written back.
        GeminiSessionStore session(std::make_shared<HeldSecret>(std::string(file)));
        const auto cookies = session.cookies();
        if (!cookies.empty())
            session.set(cookies.front());
        break;
    }
    case 7: {
        // The sign-in helper's messages, each way, as they arrive in pieces.
        BoundedLines lines(4096);
        lines.append(file);
        while (const auto line = lines.next()) {
            if (const auto event = SignInEvent::read(*line))
                (void)event->line();
            if (const auto command = SignInCommand::read(*line))
                (void)command->line();
        }
        break;
    }
    case 8:
        if (const auto socket = SingleInstance::recordedSocket(file)) // instance.lock
            (void)socket->string();
        break;
    case 9: {
        // GeoClue's answer to reading the location's properties, its values of any type.
        auto rest = file;
        QVariantMap properties;
        for (const auto* name : { "Latitude", "Longitude", "Accuracy" })
            if (!rest.empty() && (rest.front() & 1)) {
                rest.remove_prefix(1);
                properties.insert(QString::fromLatin1(name), answerValue(rest));
            } else if (!rest.empty())
                rest.remove_prefix(1);
        const auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.GeoClue2"),
            QStringLiteral("/org/freedesktop/GeoClue2/Client/1/Location/1"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        const auto reply = call.createReply(QVariantList { properties });
        if (const auto fix = GeoClueAnswer::fix(reply))
            (void)(fix->latitude + fix->longitude);
        (void)GeoClueAnswer::fix(call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), {}));
        break;
    }
    }
    return 0;
}
