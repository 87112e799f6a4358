#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tallyvane {

// Asks top-level windows on the program's X display to close the way their own close button
// would: through the EWMH window manager where one runs (_NET_CLOSE_WINDOW, which it turns into
// WM_DELETE_WINDOW), else with WM_DELETE_WINDOW itself to windows that accept it. Nothing is ever
// destroyed or killed; off X11 (Wayland, no display) there is nothing to find.
namespace X11WindowClose {

// Whether a window's process (its _NET_WM_PID) is one whose windows are wanted.
using PidFilter = std::function<bool(std::int64_t pid)>;

struct Windows {
    std::vector<std::uint32_t> ids;
    bool managed = false; // listed by a window manager that closes windows on request
};

// The client windows (the manager's _NET_CLIENT_LIST, else the root's mapped children) whose
// process `wanted` accepts and that were made on this machine.
Windows find(const PidFilter& wanted);

void close(const Windows& windows);

// find() then close(); how many windows were asked.
std::size_t closeWindowsOf(const PidFilter& wanted);

} // namespace X11WindowClose

} // namespace tallyvane
