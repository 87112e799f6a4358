/*
 * Finds the user's folders and login name from the environment or the password database, and
 * builds random UUID text.
 */
#include "ModelsCore/UserFolders.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>

#include <pwd.h>
#include <unistd.h>

#include <fmt/format.h>

namespace tallyvane::UserFolders {

std::filesystem::path home()
{
    // A variable that is set but empty is treated as unset.
    if (const char* value = std::getenv("HOME"); value && *value)
        return value;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::optional<std::string> loginName()
{
    // getpwuid_r: the models' workers may ask at the same time.
    passwd entry {};
    passwd* found = nullptr;
    std::array<char, 4096> buffer {};
    // A user without an entry gives a zero result with found left null, so both are tested. An
    // entry too large for the buffer also ends as none.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return std::nullopt;
    // The name points into the local buffer, so it must be copied before returning.
    return std::string(found->pw_name);
}

std::filesystem::path temporary()
{
    if (const char* value = std::getenv("TMPDIR"); value && *value)
        return value;
    return "/tmp";
}

std::string randomUUID()
{
    std::random_device device;
    std::array<std::uint8_t, 16> bytes;
    for (auto& byte : bytes)
        byte = std::uint8_t(device());
    // The masks keep the random low bits: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
    bytes[6] = std::uint8_t((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = std::uint8_t((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes give groups of 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += fmt::format("{:02X}", bytes[i]);
    }
    return text;
}

} // namespace tallyvane::UserFolders
