#include "Platform/Linux/SecretServiceStore.h"

#include <memory>
#include <string>

#include <libsecret/secret.h>

#include "MeterCore/MeterError.h"

namespace tallyvane {

namespace {

const SecretSchema* schema()
{
    // Items are matched by their attributes only, not by the schema name, so an item written by
    // an earlier build under another schema name is still found and replaced.
    static const SecretSchema kSchema { "org.tallyvane.Secret", SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };
    return &kSchema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

constexpr const char* kNoKeyring = "No keyring is available to keep the key. Start your desktop's keyring (a "
                                   "Secret Service such as GNOME Keyring or KWallet) and try again.";
constexpr const char* kRefused = "The keyring did not store the key. Unlock your keyring and try again.";

} // namespace

std::optional<std::string> SecretServiceStore::read(std::string_view service, std::string_view account)
{
    const std::string s(service), a(account);
    GError* rawError = nullptr;
    std::unique_ptr<SecretValue, ValueUnref> value(secret_password_lookup_binary_sync(
        schema(), nullptr, &rawError, "service", s.c_str(), "account", a.c_str(), nullptr));
    ErrorPointer error(rawError);
    if (error || !value)
        return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::string(bytes, length);
}

void SecretServiceStore::replace(std::string_view service, std::string_view account, std::string_view secret)
{
    const std::string s(service), a(account);
    const std::string label = s + " (" + a + ")";
    // The value keeps its own copy of the bytes; libsecret wipes it when released.
    std::unique_ptr<SecretValue, ValueUnref> value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "application/octet-stream"));
    GError* rawError = nullptr;
    // libsecret replaces an item with the same attributes within this one call.
    const gboolean stored = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
        value.get(), nullptr, &rawError, "service", s.c_str(), "account", a.c_str(), nullptr);
    ErrorPointer error(rawError);
    if (stored)
        return;
    // The error's own message can name bus addresses and object paths; the user gets a sentence.
    const bool noService = error
        && (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR
            || g_error_matches(error.get(), SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT));
    throw MeterError::unavailable(noService ? kNoKeyring : kRefused);
}

void SecretServiceStore::remove(std::string_view service, std::string_view account)
{
    const std::string s(service), a(account);
    GError* rawError = nullptr;
    secret_password_clear_sync(schema(), nullptr, &rawError, "service", s.c_str(), "account", a.c_str(), nullptr);
    ErrorPointer error(rawError);
}

} // namespace tallyvane
