#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "MeterCore/MeterError.h"
#include "MeterCore/SecretStore.h"

// The secret store's contract in memory, for the rules built on it; the real keyring is tested
// with the Linux readers. Safe to call from any thread, like the real one; a test reads its
// members once the calls are over.
class MemorySecretStore final : public tallyvane::SecretStore {
public:
    std::map<std::pair<std::string, std::string>, std::string> items;
    bool refuse = false;
    int calls = 0; // replace and remove calls

    std::optional<std::string> read(std::string_view service, std::string_view account) override
    {
        const std::lock_guard lock(m_mutex);
        const auto it = items.find({ std::string(service), std::string(account) });
        return it == items.end() ? std::nullopt : std::optional(it->second);
    }
    void replace(std::string_view service, std::string_view account, std::string_view secret) override
    {
        const std::lock_guard lock(m_mutex);
        ++calls;
        if (refuse)
            throw tallyvane::MeterError::unavailable("refused");
        items[{ std::string(service), std::string(account) }] = std::string(secret);
    }
    void remove(std::string_view service, std::string_view account) override
    {
        const std::lock_guard lock(m_mutex);
        ++calls;
        items.erase({ std::string(service), std::string(account) });
    }

private:
    std::mutex m_mutex;
};
