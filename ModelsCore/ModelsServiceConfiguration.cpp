#include "ModelsCore/ModelsServiceConfiguration.h"

namespace tallyvane {

const ModelsServiceConfiguration& ModelsServiceConfiguration::standard()
{
    static const ModelsServiceConfiguration configuration;
    return configuration;
}

namespace SignInHosts {

const std::set<std::string>& claude()
{
    // The Claude web application, the Claude developer platform and the Anthropic console.
    static const std::set<std::string> hosts { "claude.ai", "platform.claude.com", "console.anthropic.com" };
    return hosts;
}

} // namespace SignInHosts

} // namespace tallyvane
