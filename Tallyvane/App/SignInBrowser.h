#pragma once

#include <string>

namespace tallyvane::SignInBrowser {

// Opens an allowed sign-in page in the user's browser through the desktop (QDesktopServices), the
// way every other link of the program opens.
void open(const std::string& url);

} // namespace tallyvane::SignInBrowser
