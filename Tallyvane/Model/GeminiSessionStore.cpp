/*
 * Keeps a list of cookies as one JSON array in a single keyring item. Nothing is cached here:
 * reading decodes the item afresh, and changing one cookie decodes the array, edits it and writes
 * it back whole. The mutex spans that whole round, so two changes made through the same object
 * cannot overwrite each other.
 */
#include "Tallyvane/Model/GeminiSessionStore.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "MeterCore/DateJson.h"
#include "MeterCore/JsonGuard.h"

namespace tallyvane {

namespace {

constexpr std::size_t kMaxCookies = 200;

nlohmann::json encode(const std::vector<HttpCookie>& cookies)
{
    auto list = nlohmann::json::array();
    for (const auto& cookie : cookies) {
        nlohmann::json item { { "name", cookie.name }, { "value", cookie.value }, { "domain", cookie.domain },
            { "path", cookie.path }, { "secure", cookie.secureOnly } };
        // A cookie without an expiry gets no key at all, because decode() reads a key that is
        // present as a Date.
        if (cookie.expires)
            item["expires"] = *cookie.expires;
        list.push_back(std::move(item));
    }
    return list;
}

std::vector<HttpCookie> decode(const std::string& text)
{
    std::vector<HttpCookie> cookies;
    const auto list = parseWithinDepth(text);
    if (!list || !list->is_array())
        return cookies;
    for (const auto& item : *list) {
        // Counts the cookies accepted, not the entries read: with three damaged entries ahead of
        // it, the 203rd entry can still be the 200th cookie.
        if (cookies.size() == kMaxCookies)
            break;
        // at() throws on a missing key and get() on a wrong type. The cookie joins the list after
        // its last field is read, so a half-read one never does.
        try {
            HttpCookie cookie;
            cookie.name = item.at("name").get<std::string>();
            cookie.value = item.at("value").get<std::string>();
            cookie.domain = item.at("domain").get<std::string>();
            cookie.path = item.at("path").get<std::string>();
            cookie.secureOnly = item.at("secure").get<bool>();
            if (item.contains("expires"))
                cookie.expires = item.at("expires").get<Date>();
            cookies.push_back(std::move(cookie));
        } catch (const nlohmann::json::exception&) {
            // A damaged entry is dropped; the others still make a session.
        }
    }
    return cookies;
}

// Value, expiry and the secure flag stay out of the comparison, so a rotated cookie replaces its
// older value, while the same name under another path is kept beside it.
bool sameSlot(const HttpCookie& a, const HttpCookie& b)
{
    return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

} // namespace

GeminiSessionStore::GeminiSessionStore(std::shared_ptr<SecretStore> keyring)
    : m_keyring(std::move(keyring))
{
}

std::vector<HttpCookie> GeminiSessionStore::cookies() const
{
    std::lock_guard lock(m_mutex);
    const auto text = m_keyring->read(kService, kAccount);
    return text ? decode(*text) : std::vector<HttpCookie> {};
}

void GeminiSessionStore::set(const HttpCookie& cookie)
{
    std::lock_guard lock(m_mutex);
    const auto text = m_keyring->read(kService, kAccount);
    auto cookies = text ? decode(*text) : std::vector<HttpCookie> {};
    // Erasing before appending leaves one cookie in the slot even if the stored array held
    // several; the new one moves to the end.
    std::erase_if(cookies, [&](const HttpCookie& held) { return sameSlot(held, cookie); });
    cookies.push_back(cookie);
    store(cookies);
}

void GeminiSessionStore::remove(const HttpCookie& cookie)
{
    std::lock_guard lock(m_mutex);
    const auto text = m_keyring->read(kService, kAccount);
    auto cookies = text ? decode(*text) : std::vector<HttpCookie> {};
    std::erase_if(cookies, [&](const HttpCookie& held) { return sameSlot(held, cookie); });
    // Removing the last cookie leaves an item holding an empty array; clear() removes the item
    // itself.
    store(cookies);
}

void GeminiSessionStore::replaceAll(const std::vector<HttpCookie>& cookies)
{
    std::lock_guard lock(m_mutex);
    store(cookies);
}

void GeminiSessionStore::clear()
{
    std::lock_guard lock(m_mutex);
    m_keyring->remove(kService, kAccount);
}

// Callers already hold m_mutex. It is not recursive, so this must not lock it again.
void GeminiSessionStore::store(const std::vector<HttpCookie>& cookies)
{
    m_keyring->replace(kService, kAccount, encode(cookies).dump());
}

} // namespace tallyvane
