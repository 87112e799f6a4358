#pragma once

#include "MeterCore/SecretStore.h"

namespace tallyvane {

// The freedesktop Secret Service (GNOME Keyring, KWallet) through libsecret, in the user's
// default collection. Items carry the attributes "service" and "account" and are found by them
// alone. Without a running Secret Service, reads give no value and storing fails with a sentence
// that says so.
class SecretServiceStore final : public SecretStore {
public:
    std::optional<std::string> read(std::string_view service, std::string_view account) override;
    void replace(std::string_view service, std::string_view account, std::string_view secret) override;
    void remove(std::string_view service, std::string_view account) override;
};

} // namespace tallyvane
