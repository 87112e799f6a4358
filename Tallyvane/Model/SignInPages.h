#pragma once

#include <set>
#include <string>

// Sign-in pages a provider's tool asks the user to open.
namespace tallyvane::SignInPages {

// Only an https address whose host is exactly one of `hosts` may reach the browser: a tool's
// output must not open arbitrary pages, files or other schemes.
bool allowed(const std::string& url, const std::set<std::string>& hosts);

// What the user reads about a page that is not allowed: the address as text, cut at its first
// control character and at 200 bytes, never a link.
std::string refusedSentence(const std::string& url);

// The folder of the Gemini sign-in window's web profile (its cookies and site data).
inline constexpr const char* kGeminiProfileFolder = "models/gemini-web";

} // namespace tallyvane::SignInPages
