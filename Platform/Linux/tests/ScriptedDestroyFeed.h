#pragma once

#include <utility>

#include "Platform/Linux/SocketDestroyFeed.h"

namespace tallyvane {

// Destructions as a test scripts them, through the interface the kernel's listener serves.
class ScriptedDestroyFeed final : public SocketDestroyFeed {
public:
    bool listening() const override { return true; }
    Destroyed drain(std::stop_token) override { return std::exchange(next, {}); }
    Destroyed next;
};

} // namespace tallyvane
