#pragma once

#include <set>
#include <string>

#include "MeterCore/OutsideHosts.h"

namespace tallyvane {

// The outside hosts of the AI provider clients, in one place so that tests can point a client at
// the loopback server under the same names. Each request is allowed exactly its own host.
struct ModelsServiceConfiguration {
    // Serves the Claude OAuth usage endpoint "/api/oauth/usage".
    std::string claudeAPIHost = OutsideHosts::kClaudeAPI;
    // Serves the ChatGPT usage endpoint "/backend-api/wham/usage".
    std::string chatGPTHost = OutsideHosts::kChatGPT;
    // The Gemini web application: its usage page and batch call.
    std::string geminiHost = OutsideHosts::kGemini;
    // The domain of the Google sign-in cookies that the Gemini web session sends.
    std::string googleCookieDomain = "google.com";

    static const ModelsServiceConfiguration& standard();
};

// Sign-in pages a provider's tool may print; an address on any other host is never handed on.
namespace SignInHosts {
const std::set<std::string>& claude();
} // namespace SignInHosts

} // namespace tallyvane
