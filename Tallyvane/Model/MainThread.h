#pragma once

#include <functional>

namespace tallyvane::MainThread {

// Runs `call` on the application's thread at a later turn of its event loop; callable from any
// thread. Nothing runs once the application object is gone.
void post(std::function<void()> call);

// The caller runs on the application's thread (false while there is no application object).
bool isCurrent();

// Runs `call` at once when the caller runs on the application's thread and `defer` is false;
// otherwise posts it.
void runOrPost(bool defer, std::function<void()> call);

} // namespace tallyvane::MainThread
