#pragma once

#include <functional>

namespace tallyvane::MainThread {

// Runs `call` on the application's thread at a later turn of its event loop; callable from any
// thread. Nothing runs once the application object is gone.
void post(std::function<void()> call);

} // namespace tallyvane::MainThread
