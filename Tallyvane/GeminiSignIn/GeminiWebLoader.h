#pragma once

#include <QString>

#include "Tallyvane/GeminiSignIn/GeminiWebWindow.h"

namespace tallyvane::GeminiWebLoader {

// The module's file name, found beside the program.
QString modulePath();

// Loads the module at `path` on first use and returns its window factory; none with the loader's
// sentence in `error`. The module stays loaded: the browser engine it starts cannot be shut down
// and started again within one process, which is why only the sign-in window process loads it.
GeminiWebFactory factory(const QString& path, QString& error);

} // namespace tallyvane::GeminiWebLoader
