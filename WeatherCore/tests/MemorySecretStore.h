#pragma once

#include <map>
#include <string>
#include <utility>

#include "MeterCore/MeterError.h"
#include "MeterCore/SecretStore.h"

// The secret store's contract in memory, for the rules built on it; the real keyring is tested
// with the Linux readers.
class MemorySecretStore final : public tallyvane::SecretStore {
public:
    std::map<std::pair<std::string, std::string>, std::string> items;
    bool refuse = false;

    std::optional<std::string> read(std::string_view service, std::string_view account) override
    {
        const auto it = items.find({ std::string(service), std::string(account) });
        return it == items.end() ? std::nullopt : std::optional(it->second);
    }
    void replace(std::string_view service, std::string_view account, std::string_view secret) override
    {
        if (refuse)
            throw tallyvane::MeterError::unavailable("refused");
        items[{ std::string(service), std::string(account) }] = std::string(secret);
    }
    void remove(std::string_view service, std::string_view account) override
    {
        items.erase({ std::string(service), std::string(account) });
    }
};
