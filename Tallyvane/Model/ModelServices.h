#pragma once

#include <functional>
#include <string>

#include "MeterCore/BoundedHTTP.h"
#include "ModelsCore/ClaudeClient.h"
#include "ModelsCore/ModelsServiceConfiguration.h"
#include "ModelsCore/RPCTransport.h"

namespace tallyvane {

// How the central model reaches the AI providers; tests point the hosts at the loopback server
// and shorten the tools' time limits.
struct ModelServices {
    ModelsServiceConfiguration hosts = ModelsServiceConfiguration::standard();
    BoundedHTTP::Options http = {};
    ClaudeClient::Options claude = {};
    RPCTransport::Options codex = {};
    // Opens a sign-in page in the user's browser; only allow-listed https pages reach it. The
    // application opens them through the desktop (QDesktopServices); none opens nothing.
    std::function<void(const std::string& url)> openPage = {};
};

} // namespace tallyvane
