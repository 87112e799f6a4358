#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallyvane {

// The user's secret store (the desktop keyring): one secret per service and account. Secrets
// never go anywhere else: no file, setting or log of ours holds one. Implementations are safe
// to call from any thread.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored bytes; no value when there is no such secret or the store cannot be read.
    virtual std::optional<std::string> read(std::string_view service, std::string_view account) = 0;
    // Stores the secret in place of any earlier one, in one step, so a refused store keeps the
    // earlier secret. Throws MeterError with a sentence for the user when the store refuses.
    virtual void replace(std::string_view service, std::string_view account, std::string_view secret) = 0;
    // Removes the secret; a missing one, or a store that cannot be reached, is not an error.
    virtual void remove(std::string_view service, std::string_view account) = 0;
};

} // namespace tallyvane
