#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "MeterCore/SecretStore.h"
#include "ModelsCore/HttpCookie.h"

namespace tallyvane {

// The cookies of the signed-in Gemini web session, kept only in the keyring (one item, service
// "Tallyvane Gemini session"): the sign-in window mirrors its profile's Google cookies here, the
// readings take them from here and write the ones a response rotated back. Blocking (the keyring
// is a D-Bus service), so the model calls it on its workers. Thread-safe.
class GeminiSessionStore {
public:
    static constexpr const char* kService = "Tallyvane Gemini session";
    static constexpr const char* kAccount = "cookies";

    explicit GeminiSessionStore(std::shared_ptr<SecretStore> keyring);

    // Every stored cookie; none when nothing is stored or the item cannot be read.
    std::vector<HttpCookie> cookies() const;
    // Replaces the cookie with the same name, domain and path, or adds it.
    void set(const HttpCookie& cookie);
    // Removes the cookie with the same name, domain and path.
    void remove(const HttpCookie& cookie);
    // Replaces the whole session (the window's mirror).
    void replaceAll(const std::vector<HttpCookie>& cookies);
    // Forgets the session.
    void clear();

private:
    void store(const std::vector<HttpCookie>& cookies);

    std::shared_ptr<SecretStore> m_keyring;
    mutable std::mutex m_mutex; // one read-modify-write at a time
};

} // namespace tallyvane
