// The module's entry point, resolved by GeminiWebLoader.
#include "Tallyvane/GeminiSignIn/Web/GeminiWebSignInWindow.h"

extern "C" Q_DECL_EXPORT tallyvane::GeminiWebWindow* tallyvaneCreateGeminiWebWindow(
    const tallyvane::GeminiWebSettings& settings, tallyvane::GeminiWebHooks hooks)
{
    return new tallyvane::GeminiWebSignInWindow(settings, std::move(hooks));
}
