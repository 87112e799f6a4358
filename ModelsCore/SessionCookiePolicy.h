#pragma once

#include <set>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "ModelsCore/HttpCookie.h"
#include "ModelsCore/ModelsServiceConfiguration.h"

namespace tallyvane::SessionCookiePolicy {

// The two Google session cookies the Gemini web client sends.
const std::set<std::string>& sessionCookieNames();

// The "Cookie" header built from the store's secure, unexpired session cookies with path "/" on
// the Google sign-in cookie domain, in store order. Throws ProbeError::signIn() without a
// "__Secure-1PSID" that has a value, ProbeError::schema("conflicting session cookies") when one
// name has two values.
std::string cookieHeader(const std::vector<HttpCookie>& cookies, Date now,
    const std::string& cookieDomain = ModelsServiceConfiguration::standard().googleCookieDomain);

// Whether a cookie set by a response goes back to the web store (expired ones too: the store
// deletes those).
bool isRotatedSessionCookie(const HttpCookie& cookie,
    const std::string& cookieDomain = ModelsServiceConfiguration::standard().googleCookieDomain);

} // namespace tallyvane::SessionCookiePolicy
